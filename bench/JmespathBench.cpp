// --query over a large reply: the query's cost next to what the call costs
// anyway (reading the reply and printing it). Evaluation works on references
// into the reply, so a query should cost a fraction of either.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "jmespath/Jmespath.h"
#include "json/Json.h"

namespace {

using namespace tarvo;

// About 5 MB: a DescribeInstances-like page of 9,000 instances.
const std::string& replyText() {
  static const std::string text = [] {
    const char* states[] = {"Running", "Stopped", "Pending", "Running"};
    const char* zones[] = {"cn-north-1a", "cn-north-1b", "cn-east-2c"};
    std::string s = R"({"RequestId": "5E2B1C2D-4A11-4F6E-9D33-6C2F0E4A9B10", "TotalCount": 9000, )"
                    R"("PageNumber": 1, "PageSize": 9000, "Instances": {"Instance": [)";
    char buf[1024];
    for (int i = 0; i < 9000; ++i) {
      snprintf(buf, sizeof buf,
               R"(%s{"InstanceId": "i-%012d", "InstanceName": "web-%d-ünïcode", "Status": "%s", )"
               R"("ZoneId": "%s", "Cpu": %d, "Memory": %d, "SerialNumber": %lld%04d, )"
               R"("CreationTime": "2024-03-%02dT10:%02d:00Z", "Description": "instance number %d of the fleet", )"
               R"("Tags": {"Tag": [{"TagKey": "env", "TagValue": "%s"}, {"TagKey": "team", "TagValue": "t%d"}]}, )"
               R"("NetworkInterfaces": {"NetworkInterface": [{"PrimaryIpAddress": "10.%d.%d.%d", )"
               R"("MacAddress": "00:16:3e:%02x:%02x:%02x", "Ipv6Sets": []}]}, "Cost": %d.%02d})",
               i ? ", " : "", i, i, states[i % 4], zones[i % 3], 1 << (i % 5), 1024 << (i % 4),
               9223372036854LL, i, 1 + i % 28, i % 60, i, i % 7 ? "prod" : "dev", i % 13, i / 65536,
               (i / 256) % 256, i % 256, i % 256, (i * 7) % 256, (i * 13) % 256, i % 500, i % 100);
      s += buf;
    }
    s += "]}}";
    return s;
  }();
  return text;
}

const json::Value& reply() {
  static const json::Value v = json::Parse(replyText()).value();
  return v;
}

void BM_ParseReply(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::Parse(replyText()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * replyText().size()));
}
BENCHMARK(BM_ParseReply)->Unit(benchmark::kMillisecond);

void BM_PrintReply(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::WriteIndentedSorted(reply()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * replyText().size()));
}
BENCHMARK(BM_PrintReply)->Unit(benchmark::kMillisecond);

const char* const kQueries[] = {
    "Instances.Instance[].InstanceId",
    "Instances.Instance[?Status == 'Running' && Cpu >= `4`].{id: InstanceId, zone: ZoneId}",
    "length(Instances.Instance[?Tags.Tag[?TagValue == 'dev']])",
    "sort_by(Instances.Instance, &Cost)[-1].SerialNumber",
    "max_by(Instances.Instance, &SerialNumber).InstanceName",
    "Instances.Instance[*].NetworkInterfaces.NetworkInterface[].PrimaryIpAddress | [-1]",
    "@",
};

void BM_Query(benchmark::State& state) {
  const char* text = kQueries[state.range(0)];
  state.SetLabel(text);
  Result<jmespath::Expression> e = jmespath::Compile(text);
  if (!e.ok()) {
    state.SkipWithError(e.error().text.c_str());
    return;
  }
  const json::Value& data = reply();
  for (auto _ : state) {
    Result<json::Value> r = jmespath::Search(*e, data);
    if (!r.ok()) {
      state.SkipWithError(r.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * replyText().size()));
}
BENCHMARK(BM_Query)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);

// The whole reply selected, with the reply handed over as the command line
// does once it is done with it: moved, not copied.
void BM_QueryOwnedReply(benchmark::State& state) {
  Result<jmespath::Expression> e = jmespath::Compile("Instances");
  for (auto _ : state) {
    state.PauseTiming();
    json::Value data = reply();
    state.ResumeTiming();
    Result<json::Value> r = jmespath::Search(*e, std::move(data));
    benchmark::DoNotOptimize(r);
    state.PauseTiming();  // freeing the result is the printer's cost, not the query's
    r = json::Value();
    state.ResumeTiming();
  }
}
// Fixed iterations: the untimed copy per iteration dwarfs the timed part.
BENCHMARK(BM_QueryOwnedReply)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
