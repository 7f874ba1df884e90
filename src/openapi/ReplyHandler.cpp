#include "openapi/ReplyHandler.h"

#include <malloc.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/Output.h"
#include "openapi/Paging.h"
#include "openapi/Waiting.h"

namespace tarvo::openapi {
namespace {

void printPlain(const Reply& reply, std::ostream& out) {
  if (reply.text) reply.text->WriteIndentedSorted(out);
  if (reply.object) json::WriteIndentedSorted(out, *reply.object);
  cli::Print(out, "\n");
}

// The items of a paged list as JSON text, gathered page by page as they
// arrive: text takes a fraction of the memory that values do, and each
// page's values are freed before the next page comes.
class ListText {
  static constexpr size_t kTrimEvery = size_t{4} << 20;

 public:
  // kAsRead: text that reads back as the items themselves, for a merged
  // reply that is searched or laid out at the end.
  enum class Form { kIndented, kCompact, kAsRead };
  explicit ListText(Form form) : form_(form), indented_(form == Form::kIndented) {}

  void Add(const std::vector<std::string>& path, const std::vector<json::Value>& items) {
    path_ = path;
    std::string text;
    for (const json::Value& item : items) {
      if (count_++ > 0) text += ',';
      if (form_ == Form::kIndented) {
        text += '\n';
        text.append(path.size() + 1, '\t');
        json::AppendIndentedSorted(text, item, path.size() + 1);
      } else if (form_ == Form::kCompact) {
        json::AppendCompactReply(text, item);
      } else {
        json::AppendCompactAsRead(text, item);
      }
    }
    text.shrink_to_fit();
    bytes_ += text.size();
    pieces_.push_back(std::move(text));
  }

  // The list as it stands path.size() levels deep in the reply. Each piece
  // is freed once written.
  void Write(std::ostream& out) {
    if (count_ == 0) {
      cli::Print(out, "[]");
      return;
    }
    cli::Print(out, "[");
    size_t freed = 0;
    for (std::string& piece : pieces_) {
      cli::Print(out, piece);
      freed += piece.size();
      std::string().swap(piece);
      // Freed pieces sit among others on the heap, where the allocator keeps
      // them: hand their pages back now and then, so that the text they go
      // into does not add to them.
      if (freed >= kTrimEvery) {
        malloc_trim(0);
        freed = 0;
      }
    }
    if (indented_) cli::Print(out, "\n" + std::string(path_.size(), '\t'));
    cli::Print(out, "]");
  }

  const std::vector<std::string>& path() const { return path_; }
  bool used() const { return !pieces_.empty(); }
  // The text of the items, in bytes.
  size_t bytes() const { return bytes_; }

 private:
  Form form_;
  bool indented_;
  std::vector<std::string> path_;
  std::vector<std::string> pieces_;
  size_t count_ = 0;
  size_t bytes_ = 0;
};

// Appends what is written to a string, which a document can then take over
// without a copy.
class StringSink : public std::streambuf {
 public:
  explicit StringSink(std::string& text) : text_(text) {}

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) text_ += static_cast<char>(c);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  std::string& text_;
};

// The merged reply of --all-pages as one compact text, its list from the
// pages' pieces, read as a document: a query or a table over a long listing
// then costs about its text, not a tree of every item.
Result<json::Document> mergedText(const json::Value& merged, ListText& list) {
  std::string text;
  // Room for all of it at once: growing by doubling would copy the text and
  // hold two of it for a moment.
  text.reserve(list.bytes() + (size_t{1} << 16));
  StringSink sink(text);
  std::ostream stream(&sink);
  json::WriteCompactAsRead(stream, merged, {ValueAt(merged, list.path()), [&list](std::ostream& o) { list.Write(o); }});
  return json::Document::Read(std::move(text));
}

// Prints a document in the form the options ask for, or what --query picks
// out of it. The pick comes as text, read as a document in turn once the
// searched one is freed: a large result costs its text, not a tree.
Status printDocument(const ReplyOptions& options, json::Document document, std::ostream& out) {
  if (options.query) {
    Result<std::string> picked = Error::Plain("");
    {
      const json::Document searched = std::move(document);
      picked = jmespath::SearchText(*options.query, searched);
    }
    if (!picked.ok()) return Error::Plain("--query: " + picked.error().text);
    auto found = json::Document::Read(std::move(picked.value()));
    if (!found.ok()) return Error::Plain("--query: the result is not JSON: " + found.error().text);
    document = std::move(found.value());
  }
  output::Write(out, document, options.format);
  return Success();
}

// The end of a run of --all-pages whose page failed: the failure on
// standard error, then where the run stood.
Status pageFailed(const Result<Reply>& result, const PageFailure& failure, const World& world) {
  if (world.err != nullptr) {
    if (!result.ok()) {
      cli::Error(*world.err, "ERROR: " + result.error().text + "\n");
    } else {
      if (result->object) json::WriteIndentedSorted(*world.err, *result->object);
      cli::Print(*world.err, "\n");
      cli::Error(*world.err, "ERROR: HTTP status " + std::to_string(result->status) + "\n");
    }
  }
  return Error::Plain("--all-pages: request " + std::to_string(failure.request) + " of this run failed; " +
                      std::to_string(failure.items) + (failure.items == 1 ? " item" : " items") + " had been gathered");
}

}  // namespace

Status ReportErrorReply(const ReplyOptions& options, const Reply& reply, std::ostream& out, std::ostream& err) {
  // The server's error object is worth showing, but a script must still see
  // that the call failed.
  std::ostream& to = options.shaped ? err : out;
  printPlain(reply, to);
  to.flush();  // the reply first, then the error line, also when both go to one pipe
  return Error::Plain("HTTP status " + std::to_string(reply.status));
}

Status CheckReplyOptions(const ReplyOptions& options, Invoker& invoker) {
  if (!options.allPages) return Success();
  auto plan = PagingPlanOf(invoker.getApi());
  if (!plan.ok()) return plan.error();
  if (!plan.value()) {
    return Error::Plain("--all-pages: " + invoker.getApi().Name +
                        " does not page (it takes no PageNumber, NextToken or Marker)");
  }
  return Success();
}

Status CallAndPrint(const ReplyOptions& options, Invoker& invoker, const std::function<Result<Reply>()>& call,
                    bool dryRun, const World& world, std::ostream& out) {
  Result<Reply> result = Error::Plain("");
  // The items of --all-pages go to text as pages come, instead of into one
  // merged value: printed where they stand in the reply, or, for a query or
  // a table, read back with the rest of the merged reply as a document.
  std::optional<ListText> list;
  if (dryRun) {
    result = call();
  } else if (options.allPages) {
    auto plan = PagingPlanOf(invoker.getApi());
    if (!plan.ok()) return plan.error();
    if (!plan.value()) return Error::Plain("--all-pages: " + invoker.getApi().Name + " does not page");
    const output::PageItems pages = output::RowOf(options.format).pages;
    list.emplace(options.query || pages == output::PageItems::kWhole ? ListText::Form::kAsRead
                 : pages == output::PageItems::kIndented             ? ListText::Form::kIndented
                                                                     : ListText::Form::kCompact);
    const ItemTaker taker = [&list](const std::vector<std::string>& path, std::vector<json::Value>& items) {
      list->Add(path, items);
    };
    PageFailure failure;
    const PageBatch batch = [&invoker](const std::vector<sdk::StringMap>& batchPages) {
      return invoker.CallPages(batchPages);
    };
    result = FetchAllPages(**plan, invoker.getRequest().QueryParams, call, &failure, kMaxPageRequests, taker, batch);
    if (failure.request != 0) return pageFailed(result, failure, world);
    if (list && !list->used()) list.reset();
  } else if (options.wait) {
    // The wait's deadline bounds the retries of each call as well.
    invoker.SetDeadline(world.now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                          std::chrono::duration<double>(options.wait->timeout)));
    const bool terminal = world.errIsTerminal && world.errIsTerminal();
    result = WaitUntil(*options.wait, call, world, terminal ? world.err : nullptr,
                       [&invoker](std::chrono::system_clock::time_point deadline) { invoker.SetDeadline(deadline); });
  } else {
    // One reply: printed from its text, or searched in it, with no tree of
    // the whole reply.
    invoker.SetReplyAsText(true);
    result = call();
  }
  if (!result.ok()) return result.error();
  Reply& reply = result.value();
  if (!dryRun && reply.status >= 400) return ReportErrorReply(options, reply, out, *world.err);
  if (dryRun || (!list && !options.query && options.format == output::Format::kJson)) {
    printPlain(reply, out);
    return Success();
  }
  if (list && reply.object && (options.query || output::RowOf(options.format).pages == output::PageItems::kWhole)) {
    auto merged = mergedText(*reply.object, *list);
    reply.object.reset();
    list.reset();
    if (!merged.ok()) return Error::Plain("--all-pages: the merged reply is not JSON: " + merged.error().text);
    return printDocument(options, std::move(merged.value()), out);
  }
  if (list && reply.object) {
    const json::Hole hole{ValueAt(*reply.object, list->path()), [&list](std::ostream& o) { list->Write(o); }};
    output::Write(out, *reply.object, options.format, hole);
    return Success();
  }
  if (reply.text) {
    return printDocument(options, std::move(*reply.text), out);
  }
  json::Value value = reply.object ? std::move(*reply.object) : json::Value();
  reply.object.reset();
  if (options.query) {
    auto picked = jmespath::Search(*options.query, std::move(value));
    if (!picked.ok()) return Error::Plain("--query: " + picked.error().text);
    value = std::move(picked.value());
  }
  output::Write(out, value, options.format);
  return Success();
}

}  // namespace tarvo::openapi
