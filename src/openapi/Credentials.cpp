/*
 * Resolves the key pair, and any token, that signs a call, chosen by the profile's mode. AK and
 * StsToken profiles give their own fields directly. The other modes are looked up in memory
 * (held_), then in a JSON file under the home's .tarvo/cache, and only then fetched: by sts
 * AssumeRole, by the instance metadata service, or by a shell command whose output is JSON.
 * AssumeRole may first resolve a source profile through get again, and the shared chain vector is
 * used to detect loops. Every secret and token it returns is added to secrets_, which the --debug
 * trace of metadata calls receives.
 */
#include "openapi/Credentials.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "base/Files.h"
#include "base/Strings.h"
#include "cli/FlagSet.h"
#include "config/Configuration.h"
#include "http/Trace.h"
#include "http/Url.h"
#include "json/Json.h"
#include "openapi/Invoker.h"
#include "sdk/Signature.h"

extern char** environ;

namespace tarvo::openapi {
namespace {

constexpr std::chrono::seconds kProcessTimeout{60};
constexpr std::chrono::milliseconds kMetadataConnectTimeout{1000};
constexpr std::chrono::milliseconds kMetadataReadTimeout{2000};
constexpr const char* kMetadataPath = "/latest/meta-data/tolm/security-credentials/";

// Gives an empty string both for a missing member and for one that is not a string, so callers
// test emptiness only.
std::string member(const json::Value& object, std::string_view name) {
  const json::Value* v = object.Find(name);
  return v != nullptr && v->kind() == json::Value::Kind::kString ? v->AsString() : std::string();
}

// Joins each name, as http::Quote gives it, with " -> "; the first name gets no separator.
std::string chainText(const std::vector<std::string>& chain) {
  std::string text;
  for (const std::string& name : chain) text += (text.empty() ? "" : " -> ") + http::Quote(name);
  return text;
}

// When there is no newline, find gives npos and substr keeps the whole text.
std::string firstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return text.substr(0, end);
}

}  // namespace

// Accepts only the 20-character form YYYY-MM-DDTHH:MM:SSZ: 4+2+2+2+2+2 digits plus five separators
// and Z. %n is not counted in sscanf's result, so 7 means every field was read, and used == 20
// means nothing followed the Z.
std::optional<std::chrono::system_clock::time_point> ParseRfc3339(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char z = 0;
  int used = 0;
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 ||
      used != 20 || z != 'Z' || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  // Seconds may be 60, which timegm carries into the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // timegm reads tm as UTC, so no local zone enters the result.
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// Writes whole seconds in the same 20-character UTC form that ParseRfc3339 reads, so cached
// expirations read back.
std::string FormatRfc3339(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

// what prefixes every error. SecurityToken may be empty and Expiration may be absent, but an
// Expiration that is present and does not parse fails the whole result.
Result<Credentials> CredentialsFromJson(const std::string& text, const std::string& what) {
  auto parsed = json::Parse(text);
  if (!parsed.ok() || parsed->kind() != json::Value::Kind::kObject) {
    return Error::Plain(what + ": the output is not a JSON object");
  }
  Credentials c;
  c.AccessKeyId = member(*parsed, "AccessKeyId");
  c.AccessKeySecret = member(*parsed, "AccessKeySecret");
  c.SecurityToken = member(*parsed, "SecurityToken");
  if (c.AccessKeyId.empty() || c.AccessKeySecret.empty()) {
    return Error::Plain(what + ": the output has no AccessKeyId and AccessKeySecret");
  }
  if (const std::string expiration = member(*parsed, "Expiration"); !expiration.empty()) {
    c.expiration = ParseRfc3339(expiration);
    if (!c.expiration) return Error::Plain(what + ": Expiration " + http::Quote(expiration) + " is not RFC 3339 UTC");
  }
  return c;
}

CredentialSource::CredentialSource(const World& world, http::TransportFactory newTransport,
                                   const catalogue::Repository& repo, Getenv getenv)
    : world_(world), newTransport_(std::move(newTransport)), repo_(repo), getenv_(std::move(getenv)) {}

// Each top-level lookup starts with an empty chain.
Result<Credentials> CredentialSource::Get(const CallProfile& profile) {
  std::vector<std::string> chain;
  return get(profile, chain);
}

// Credentials with no expiration never go stale; others must have more than kRefreshMargin left.
bool CredentialSource::fresh(const Credentials& c) const {
  return !c.expiration || *c.expiration - world_.now() > kRefreshMargin;
}

// Collects the secret and token, but not the key id, once each, so that a --debug trace can hide
// them.
void CredentialSource::remember(const Credentials& c) {
  for (const std::string* s : {&c.AccessKeySecret, &c.SecurityToken}) {
    if (!s->empty() && std::find(secrets_.begin(), secrets_.end(), *s) == secrets_.end()) secrets_.push_back(*s);
  }
}

Result<Credentials> CredentialSource::get(const CallProfile& profile, std::vector<std::string>& chain) {
  // An empty mode means AK. The two static modes return before the chain, the caches or the key
  // are touched.
  const std::string mode = profile.Mode.empty() ? "AK" : profile.Mode;
  if (mode == "AK" || mode == "StsToken") {
    Credentials c{profile.AccessKeyId, profile.AccessKeySecret, mode == "StsToken" ? profile.StsToken : "", {}};
    remember(c);
    return c;
  }
  // A mode with no rule fails with the text CheckMode gives for the profile.
  if (config::RuleOf(mode) == nullptr) return Error::Plain(config::CheckMode(profile));
  // Pushed before fetching, so that a source profile naming this one is found by the loop check in
  // fetch.
  chain.push_back(profile.Name);
  // The key names the profile, its mode and role, the key pair that fetches
  // them and the service that issues them, so that an edited profile, or
  // another metadata or token service, never reuses older credentials.
  const std::string key = mode + "\n" + profile.Name + "\n" + profile.TolmRoleArn + profile.GuxTolmRole +
                          profile.ProcessCommand + "\n" + profile.SourceProfile + "\n" + profile.AccessKeyId + "\n" +
                          getenv_("TARVO_METADATA_ENDPOINT") + "\n" + getenv_("TARVO_ENDPOINT_STS");
  // Order is memory, then disk, then fetch; a stale entry at either level falls through and is
  // overwritten below.
  if (auto it = held_.find(key); it != held_.end() && fresh(it->second)) return it->second;
  if (std::optional<Credentials> cached = readCache(key); cached && fresh(*cached)) {
    remember(*cached);
    held_[key] = *cached;
    return *cached;
  }
  Result<Credentials> fetched = fetch(profile, chain);
  if (!fetched.ok()) return fetched;
  remember(*fetched);
  held_[key] = *fetched;
  // Only expiring credentials go to disk, matching readCache, which drops entries without an
  // expiration.
  if (fetched->expiration) writeCache(key, *fetched);
  return fetched;
}

Result<Credentials> CredentialSource::fetch(const CallProfile& profile, std::vector<std::string>& chain) {
  // get has already handled the empty, AK and StsToken modes and any mode without a rule, so every
  // other known mode ends in fromProcess.
  const std::string& mode = profile.Mode;
  if (mode == "TolmRoleArn") {
    if (Status st = config::CheckMode(profile).empty() ? Success() : Error::Plain(config::CheckMode(profile));
        !st.ok()) {
      return st.error();
    }
    return assumeRole(profile, Credentials{profile.AccessKeyId, profile.AccessKeySecret, "", {}});
  }
  if (mode == "ChainableTolmRoleArn") {
    if (const std::string fault = config::CheckMode(profile); !fault.empty()) return Error::Plain(fault);
    const std::string& next = profile.SourceProfile;
    // Example: chain [a, b] with b's source a becomes [a, b, a] and fails as a loop.
    if (std::find(chain.begin(), chain.end(), next) != chain.end()) {
      chain.push_back(next);
      return Error::Plain("profile chain " + chainText(chain) + " loops");
    }
    if (!profile.parent) return Error::Plain("profile chain " + chainText(chain) + ": no configuration to read");
    auto [source, found] = profile.parent->GetProfile(next);
    if (!found) {
      chain.push_back(next);
      return Error::Plain("profile chain " + chainText(chain) + ": profile " + http::Quote(next) + " not found");
    }
    // The source inherits the parent, so a source that is itself chainable can read further
    // profiles.
    source.parent = profile.parent;
    // Recursing through get caches the source's credentials under the source's own key.
    Result<Credentials> from = get(source, chain);
    if (!from.ok()) return from;
    return assumeRole(profile, *from);
  }
  if (mode == "GuxTolmRole") return fromMetadata(profile);
  return fromProcess(profile);
}

Result<Credentials> CredentialSource::assumeRole(const CallProfile& profile, const Credentials& source) {
  const catalogue::Product* product = repo_.GetProduct("sts");
  if (product == nullptr) return Error::Plain("the catalogue has no product sts, which assumes roles");
  auto [api, found] = repo_.GetApi(product->Code, "AssumeRole");
  if (!found) return Error::Plain("the catalogue has no API sts AssumeRole");

  CallProfile signer = profile;
  // The AssumeRole call is signed by the source credentials, as StsToken when they carry a token.
  signer.Mode = source.SecurityToken.empty() ? "AK" : "StsToken";
  signer.AccessKeyId = source.AccessKeyId;
  signer.AccessKeySecret = source.AccessKeySecret;
  signer.StsToken = source.SecurityToken;
  cli::FlagSet noFlags;
  BasicInvoker basic(signer, noFlags);
  catalogue::Product target = *product;
  // --endpoint moves the API's product only; the sts call has its own variable.
  CallSettings settings = settings_;
  // Cleared so that EndpointFor sees no --endpoint and picks the sts endpoint only from its own
  // variable.
  settings.endpoint.clear();
  auto endpoint = EndpointFor(settings, product->Code, getenv_);
  if (!endpoint.ok()) return endpoint.error();
  if (!endpoint->empty()) target.Domain = endpoint.value();
  if (Status st = basic.Init(target); !st.ok()) return st.error();
  auto& params = basic.request->QueryParams;
  params["RoleArn"] = profile.TolmRoleArn;
  // Default session name is "tarvo-" plus Unix seconds from world_.now(), e.g. "tarvo-1700".
  params["RoleSessionName"] =
      profile.RoleSessionName.empty()
          ? "tarvo-" + std::to_string(
                           std::chrono::duration_cast<std::chrono::seconds>(world_.now().time_since_epoch()).count())
          : profile.RoleSessionName;
  // One hour unless the profile sets DurationSeconds.
  params["DurationSeconds"] = profile.DurationSeconds.empty() ? "3600" : profile.DurationSeconds;
  RpcInvoker invoker(std::move(basic), std::move(api), world_, newTransport_, settings);
  Result<Reply> reply = invoker.Call();
  // Checked in order: no reply at all, a body that is not a JSON object, then a non-2xx status,
  // whose Code and Message are reported.
  if (!reply.ok()) return Error::Plain("sts AssumeRole: " + reply.error().text);
  if (!reply->object) {
    return Error::Plain("sts AssumeRole: HTTP status " + std::to_string(reply->status) +
                        ": the reply is not a JSON object");
  }
  if (reply->status < 200 || reply->status > 299) {
    return Error::Plain("sts AssumeRole failed: " + member(*reply->object, "Code") + ": " +
                        member(*reply->object, "Message"));
  }
  const json::Value* creds = reply->object->Find("Credentials");
  if (creds == nullptr) return Error::Plain("sts AssumeRole: the reply has no Credentials");
  // Writes the Credentials member back to text so that CredentialsFromJson applies the same checks
  // and Expiration parsing as the other sources.
  return CredentialsFromJson(json::WriteCompactSorted(*creds), "sts AssumeRole");
}

Result<std::string> CredentialSource::metadataGet(const std::string& address, const std::string& path) {
  // A new transport per request, with short connect and read limits of 1 s and 2 s.
  std::unique_ptr<http::HttpTransport> transport = newTransport_();
  http::TransportSettings ts;
  ts.connectTimeout = kMetadataConnectTimeout;
  ts.readTimeout = kMetadataReadTimeout;
  ts.direct = true;
  // --debug shows this call as it shows the API's; its reply body, which
  // holds the secret, is shown by its size only.
  std::optional<http::Trace> trace;
  if (settings_.debug) {
    trace.emplace(*world_.err, secrets_);
    // The observer holds trace by reference; trace lives until this function returns, after Send
    // is done.
    ts.observer = [&trace](const http::HopTrace& hop) { trace->Hop(hop); };
  }
  transport->Configure(ts);
  http::Request request{"GET", "http://" + address + path, {{"Accept", "application/json"}}, ""};
  if (trace) trace->Attempt(1, 1, request);
  // The error names the address and says whether it came from TARVO_METADATA_ENDPOINT.
  const std::string where =
      "the instance metadata service at " + address +
      (getenv_("TARVO_METADATA_ENDPOINT").empty() ? " (set TARVO_METADATA_ENDPOINT to <host:port> to use another)"
                                                  : " (from TARVO_METADATA_ENDPOINT)");
  if (Status st = transport->Prepare(request); !st.ok()) return Error::Plain(where + ": " + st.error().text);
  Result<http::Response> response = transport->Send(request);
  if (!response.ok()) {
    if (trace) trace->Failed(1, response.error().text);
    // URLs in the transport's error text are passed through RedactUrls first.
    return Error::Plain(where + " did not answer: " + http::RedactUrls(response.error().text));
  }
  // Any status but 200 fails, other 2xx codes included.
  if (response->status != 200) {
    return Error::Plain(where + ": GET " + path + ": HTTP status " + std::to_string(response->status));
  }
  return response->body;
}

Result<Credentials> CredentialSource::fromMetadata(const CallProfile& profile) {
  // An address from the environment is checked by CheckEndpoint; the built-in kMetadataAddress is
  // not.
  std::string address = getenv_("TARVO_METADATA_ENDPOINT");
  if (address.empty()) {
    address = kMetadataAddress;
  } else if (Status st = CheckEndpoint(address, "TARVO_METADATA_ENDPOINT"); !st.ok()) {
    return st.error();
  }
  std::string role = profile.GuxTolmRole;
  // With no role named, the listing is read one role per line, trailing CR and spaces removed and
  // blank lines dropped; exactly one role must remain.
  if (role.empty()) {
    Result<std::string> listed = metadataGet(address, kMetadataPath);
    if (!listed.ok()) return listed.error();
    std::vector<std::string> roles;
    for (std::string line : splitLines(*listed)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) roles.push_back(line);
    }
    if (roles.size() != 1) {
      return Error::Plain("the instance lists " + std::to_string(roles.size()) +
                          " roles: name one with `tarvo configure set --gux-tolm-role <role>`");
    }
    role = roles[0];
  }
  Result<std::string> body = metadataGet(address, kMetadataPath + role);
  if (!body.ok()) return body.error();
  auto parsed = json::Parse(*body);
  // A JSON object whose Code is not "Success", missing Code included, is a refusal. A body that is
  // not an object goes on and fails in CredentialsFromJson.
  if (parsed.ok() && parsed->kind() == json::Value::Kind::kObject && member(*parsed, "Code") != "Success") {
    return Error::Plain("the instance metadata service refused role " + http::Quote(role) + ": Code " +
                        http::Quote(member(*parsed, "Code")));
  }
  return CredentialsFromJson(*body, "the instance metadata service's credentials of role " + http::Quote(role));
}

Result<Credentials> CredentialSource::fromProcess(const CallProfile& profile) {
  const std::string what = "process_command " + http::Quote(profile.ProcessCommand);
  // O_CLOEXEC keeps the parent's ends out of the child; dup2 gives fds 1 and 2 without that flag,
  // so only those survive exec.
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Error::Plain(what + ": cannot make a pipe");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return Error::Plain(what + ": cannot make a pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a command that reads input gets end of file at once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that a time-out ends what it started too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid the group id, which is what kill(-pid) targets.
  posix_spawnattr_setpgroup(&attr, 0);
  // Copied because argv needs non-const char pointers.
  std::string command = profile.ProcessCommand;
  char sh[] = "/bin/sh";
  char dashC[] = "-c";
  char* argv[] = {sh, dashC, command.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends are already closed, so reads see end of file once every writer in the
  // group exits.
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return Error::Plain(what + ": cannot run /bin/sh");
  }
  std::string stdoutText;
  std::string stderrText;
  // One deadline for the whole run, not for each read.
  const auto deadline = std::chrono::steady_clock::now() + kProcessTimeout;
  bool timedOut = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // A poll error other than EINTR stops reading without marking a time-out; the child is still
    // waited for.
    if (::poll(fds, 2, static_cast<int>(left)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& p : fds) {
      // Closed pipes are set to -1, which poll ignores and this loop skips.
      if (p.fd < 0 || p.revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      if (n > 0) {
        (p.fd == out[0] ? stdoutText : stderrText).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(p.fd);
        p.fd = -1;
        --open;
      }
    }
  }
  // SIGKILL goes to the whole process group.
  if (timedOut) ::kill(-pid, SIGKILL);
  for (pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  // Reaps the child, retrying when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Only stderr's first line is quoted, through EchoText.
  const std::string errLine = firstLine(stderrText);
  const std::string said = errLine.empty() ? "" : ": " + EchoText(errLine);
  // A time-out is reported before any exit status.
  if (timedOut) return Error::Plain(what + " timed out after 60 s" + said);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string how = WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                              : "was killed by signal " + std::to_string(WTERMSIG(status));
    return Error::Plain(what + " " + how + said);
  }
  Result<Credentials> c = CredentialsFromJson(stdoutText, what);
  // A zero exit with bad JSON adds "(status 0" and the stderr line to the JSON error.
  if (!c.ok()) return Error::Plain(c.error().text + " (status 0" + said + ")");
  return c;
}

// No home means no cache. The file name is the first 32 hex digits, 16 bytes, of the key's
// SHA-256, so the key itself never appears in the path.
std::string CredentialSource::cachePath(const std::string& key) const {
  const std::string home = config::hookGetHomePath(config::GetHomePath)(world_);
  if (home.empty()) return "";
  return joinPath(home, ".tarvo/cache/" + sdk::HexEncode(sdk::Sha256(key)).substr(0, 32) + ".json");
}

std::optional<Credentials> CredentialSource::readCache(const std::string& key) {
  const std::string path = cachePath(key);
  if (path.empty()) return std::nullopt;
  Result<std::string> text = ReadFile(path);
  if (!text.ok()) return std::nullopt;
  auto parsed = json::Parse(*text);
  // An entry of another key (it cannot happen but by a collision) or one
  // that does not read is ignored and replaced.
  if (!parsed.ok() || parsed->kind() != json::Value::Kind::kObject || member(*parsed, "Key") != key) {
    return std::nullopt;
  }
  Result<Credentials> c = CredentialsFromJson(*text, "cache");
  // An entry without an expiration is not used, since its freshness cannot be checked.
  if (!c.ok() || !c->expiration) return std::nullopt;
  return *c;
}

void CredentialSource::writeCache(const std::string& key, const Credentials& c) {
  const std::string path = cachePath(key);
  if (path.empty()) return;
  // The directory is the path up to its last slash.
  const std::string dir = path.substr(0, path.rfind('/'));
  // A home that cannot be written means no cache, not a failed call.
  if (!MakeDirectories(dir, 0700).ok()) return;
  ::chmod(dir.c_str(), 0700);
  json::Value object = json::Value::Object();
  object.Set("Key", json::Value::String(key));
  object.Set("AccessKeyId", json::Value::String(c.AccessKeyId));
  object.Set("AccessKeySecret", json::Value::String(c.AccessKeySecret));
  object.Set("SecurityToken", json::Value::String(c.SecurityToken));
  object.Set("Expiration", json::Value::String(FormatRfc3339(*c.expiration)));
  (void)ReplaceFile(path, json::WriteCompactSorted(object), 0600);
}

}  // namespace tarvo::openapi
