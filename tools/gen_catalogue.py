#!/usr/bin/env python3
"""Generates a full-scale catalogue tree for benchmarks and stress tests.

The tree has the size and the irregularities of a large provider catalogue:

  * 145 products; 4405 API files; 4685 names in the "apis" lists.
  * The largest product is `gux` with 375 APIs, among them DescribeRegions (a GET|POST
    form API whose parameters are all optional) and many names starting with "Desc",
    so `tarvo gux Desc<TAB>` and `tarvo help gux` exercise the worst case.
  * 19 products list some names two to five times; 11 listed names have no file of
    exactly that name but one that differs in letter case; 3 API files are listed
    nowhere; 10 files carry a "name" that differs from the file name in letter case.
  * Methods: GET|POST 2090, POST 1122, GET 1059, PUT 63, DELETE 59, POST|GET 11,
    HEAD 1. Content types: form/x-www-form-urlencode 3776, "" 425, application/json 204.
  * "parameters" is null in 2252 files; 6013 parameters in the others, 157 of them
    with children, nesting down to five levels below the top; products.json is
    about 200 KB.

The same seed gives the same bytes. A default build never compiles this tree in; to
compile it in, configure with  cmake -DTARVO_API_META_DIR=<OUT_DIR> ...
"""

import argparse
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from catalogue_format import api, parameter, product, simple_of, write_tree  # noqa: E402

LARGEST_CODE = "gux"
LARGEST_SIZE = 375
PRODUCT_COUNT = 145
FILE_COUNT = 4405
LISTED_COUNT = 4685
PRODUCTS_WITH_DUPLICATES = 19
CASE_MISMATCHED_NAMES = 11
UNLISTED_FILES = 3
NAMES_DIFFERING_IN_CASE = 10
NULL_PARAMETER_FILES = 2252
METHODS = {"GET|POST": 2090, "POST": 1122, "GET": 1059, "PUT": 63, "DELETE": 59,
           "POST|GET": 11, "HEAD": 1}
JSON_FILES = 204
EMPTY_CONTENT_TYPE_FILES = 425
NON_DATE_VERSION_FILES = 165
OTHER_PATH_FILES = FILE_COUNT - 2910
PARAMETER_TYPES = {"string": 4468, "int64": 869, "Filter": 417, "bool": 109, "": 64,
                   "Array": 56, "Object": 27, "float64": 3}
REQUIRED_PARAMETERS = 2288
PARENTS = {"Object": 27, "Array": 40, "Filter": 90}      # 157 children lists
DEEP_CHAINS = 4                                          # parents five levels deep
ESCAPED_FILES = 92

SYLLABLES = ["ba", "bo", "ca", "ce", "da", "di", "fa", "fe", "ga", "go", "ha", "hu",
             "ja", "ke", "ki", "la", "lu", "ma", "mi", "na", "no", "pa", "pe", "qi",
             "ra", "ro", "sa", "se", "ta", "tu", "va", "ve", "wa", "xi", "ya", "ze"]
ZH_PREFIX = ["云", "弹性", "分布式", "智能", "数据", "日志", "消息", "安全", "边缘", "混合云",
             "容器", "函数", "视频", "语音", "区块链", "物联网", "大数据", "专属", "全局", "实时"]
ZH_SUFFIX = ["计算", "数据库", "缓存", "队列", "网关", "存储", "分析", "防护", "调度", "审计",
             "加速", "治理", "编排", "检索", "迁移", "备份", "监控", "通信", "识别", "服务"]

VERBS = ["Describe", "Create", "Delete", "Modify", "List", "Get", "Update", "Query",
         "Start", "Stop", "Enable", "Disable", "Attach", "Detach", "Bind", "Unbind", "Add",
         "Remove", "Set", "Reset", "Check", "Batch", "Import", "Export", "Renew",
         "Release", "Allocate", "Associate", "Cancel", "Apply", "Tag", "Untag", "Restart"]
NOUNS = ["Instance", "Cluster", "Node", "Disk", "Snapshot", "Image", "Volume", "Bucket",
         "Object", "Queue", "Topic", "Subscription", "Domain", "Record", "Certificate",
         "Listener", "Backend", "Rule", "Policy", "Role", "User", "Group", "Key", "Secret",
         "Endpoint", "Gateway", "Route", "Subnet", "Vpc", "Eip", "Bandwidth", "Alarm",
         "Metric", "Dashboard", "Task", "Job", "Workflow", "Template", "Stack", "Function",
         "Trigger", "Alias", "Layer", "Database", "Account", "Backup", "Parameter", "Table",
         "Index", "Stream", "Channel", "Device", "Product", "Project", "Namespace", "Quota",
         "Order", "Resource", "Tag", "Region", "Zone", "Plan", "Session", "Replica"]
QUALIFIERS = ["", "", "", "s", "Attribute", "Attributes", "Status", "Config", "Detail",
              "Quota", "Policy", "List", "Count", "History", "Statistics", "Info"]
DESC_WORDS = {"Describe": "查询", "Create": "创建", "Delete": "删除", "Modify": "修改",
              "List": "列举", "Get": "获取", "Update": "更新", "Query": "查询"}
NOUN_ZH = ["实例", "集群", "节点", "云盘", "快照", "镜像", "存储卷", "存储空间", "任务", "规则",
           "策略", "网关", "证书", "监听", "报警", "模板", "函数", "数据库", "账号", "备份"]
STRING_NAMES = ["InstanceId", "Name", "Description", "ZoneId", "VpcId", "SubnetId", "Status",
                "ResourceGroupId", "ClientToken", "Type", "Marker", "NextToken", "Keyword",
                "ProjectId", "ClusterId", "Engine", "Version", "StartTime", "EndTime",
                "OrderBy", "Direction", "Tier", "Category", "Mode", "TaskId", "Owner",
                "Prefix", "Protocol", "Address", "Password", "UserName", "RoleName",
                "PolicyDocument", "Period", "ChargeType", "ImageId", "Comment"]
INT_NAMES = ["PageNumber", "PageSize", "MaxResults", "Size", "Count", "Port", "Amount",
             "Duration", "Timeout", "Priority", "Limit", "Offset", "Capacity", "Weight"]
BOOL_NAMES = ["DryRun", "Force", "AutoRenew", "Enable", "Verbose", "Encrypted", "Async"]
FLOAT_NAMES = ["MaxPrice", "Ratio", "Threshold"]
LIST_NAMES = ["Filter", "Tag", "InstanceIds", "ResourceIds", "Rules", "Items", "Labels",
              "SecurityGroupIds", "Dimensions", "Entries", "Conditions", "Targets"]
OBJECT_NAMES = ["Config", "Options", "Profile", "Settings", "Network", "Storage", "Schedule",
                "Scaling", "Health", "Payload"]


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    # --- products -----------------------------------------------------------------

    def codes(self):
        rng = self.rng
        seen = {LARGEST_CODE}
        codes = [LARGEST_CODE]
        while len(codes) < PRODUCT_COUNT:
            code = "".join(rng.choice(SYLLABLES) for _ in range(rng.choice((1, 2, 2, 3))))
            roll = rng.random()
            if roll < 0.08:
                code += str(rng.randint(1, 9))
            elif roll < 0.14:
                code += "-" + rng.choice(SYLLABLES) + rng.choice(SYLLABLES)
            if len(code) >= 3 and code not in seen:
                seen.add(code)
                codes.append(code)
        return codes

    def sizes(self):
        """API files per product: gux first with LARGEST_SIZE, the rest skewed, at least 1."""
        rng = self.rng
        rest = PRODUCT_COUNT - 1
        weights = [rng.lognormvariate(0, 1.1) for _ in range(rest)]
        budget = FILE_COUNT - LARGEST_SIZE
        scale = (budget - rest) / sum(weights)
        sizes = [1 + min(260, int(w * scale)) for w in weights]
        sizes[rng.randrange(rest)] = 1
        while sum(sizes) < budget:
            i = rng.randrange(rest)
            if 1 < sizes[i] < 260:
                sizes[i] += 1
        while sum(sizes) > budget:
            i = rng.randrange(rest)
            if sizes[i] > 2:
                sizes[i] -= 1
        return [LARGEST_SIZE] + sizes

    def api_names(self, code, count):
        rng = self.rng
        names = []
        seen = set()
        if code == LARGEST_CODE:
            names.append("DescribeRegions")
            seen.add("describeregions")
        while len(names) < count:
            describe_bias = 0.45 if code == LARGEST_CODE else 0.25
            verb = "Describe" if rng.random() < describe_bias else rng.choice(VERBS)
            name = verb + rng.choice(NOUNS) + rng.choice(QUALIFIERS)
            if rng.random() < 0.3:
                name = verb + rng.choice(NOUNS) + rng.choice(NOUNS) + rng.choice(QUALIFIERS)
            if name.lower() not in seen:
                seen.add(name.lower())
                names.append(name)
        return names

    # --- per-file properties ----------------------------------------------------------

    def pool(self, counts):
        items = [value for value, n in counts.items() for _ in range(n)]
        self.rng.shuffle(items)
        return items

    def describe_api(self, name):
        rng = self.rng
        verb = next((v for v in DESC_WORDS if name.startswith(v)), None)
        action = DESC_WORDS.get(verb, "管理")
        text = "%s%s。" % (action, rng.choice(NOUN_ZH))
        if rng.random() < 0.3:
            text += "\n调用前请确认资源所在的地域;单次请求最多处理 %d 个资源。" % rng.choice((10, 20, 50, 100))
        return text

    def describe_parameter(self, name, type_):
        rng = self.rng
        text = "%s的%s。" % (rng.choice(NOUN_ZH), name)
        if type_ in ("int64", "float64") and rng.random() < 0.3:
            text += "取值范围:%d~%d。" % (rng.randint(0, 10), rng.choice((100, 500, 1000)))
        if rng.random() < 0.08:
            text += "\n默认值:%s。" % rng.choice(("空", "0", "true", "default"))
        return text

    # --- parameters ---------------------------------------------------------------------

    def parameter_trees(self, file_count):
        """Parameter lists for file_count files, using exactly the type and required pools."""
        rng = self.rng
        counts = dict(PARAMETER_TYPES)
        for type_, n in PARENTS.items():
            counts[type_] -= n
        # DescribeRegions of the largest product holds two optional strings of its own.
        counts["string"] -= 2
        leaves = self.pool(counts)
        total = sum(PARAMETER_TYPES.values()) - 2
        required = self.pool({1: REQUIRED_PARAMETERS, 0: total - REQUIRED_PARAMETERS})
        parent_types = self.pool(PARENTS)

        def take_required():
            return required.pop()

        def leaf(type_):
            if type_ in ("Filter", "Array"):
                name = rng.choice(LIST_NAMES)
                elem = "int64" if type_ == "Array" and rng.random() < 0.2 else "string"
                return parameter(name, self.describe_parameter(name, type_), type_,
                                 take_required(), param_type=elem)
            name = rng.choice({"int64": INT_NAMES, "bool": BOOL_NAMES,
                               "float64": FLOAT_NAMES}.get(type_, STRING_NAMES))
            return parameter(name, self.describe_parameter(name, type_), type_, take_required())

        def parent(type_, children):
            name = rng.choice(OBJECT_NAMES if type_ == "Object" else LIST_NAMES)
            return parameter(name, self.describe_parameter(name, type_), type_,
                             take_required(), children)

        tops = []
        # Chains reaching five levels below the top: five parents, then a leaf.
        for _ in range(DEEP_CHAINS):
            node = [leaf(leaves.pop())]
            for _ in range(5):
                node = [parent(parent_types.pop(), node)]
            tops.append(node[0])
        while parent_types:
            kids = [leaf(leaves.pop()) for _ in range(rng.randint(1, 4))]
            tops.append(parent(parent_types.pop(), kids))
        while leaves:
            tops.append(leaf(leaves.pop()))
        rng.shuffle(tops)

        lists = [[tops.pop()] for _ in range(file_count)]
        while tops:
            lists[rng.randrange(file_count)].append(tops.pop())
        for params in lists:
            unique_names(params)
        return lists

    # --- the whole tree ---------------------------------------------------------------

    def build(self):
        rng = self.rng
        codes = self.codes()
        sizes = self.sizes()
        names = {code: self.api_names(code, n) for code, n in zip(codes, sizes)}
        entries = [(code, n) for code in codes for n in names[code]]
        regions = (LARGEST_CODE, "DescribeRegions")
        others = [e for e in entries if e != regions]

        methods = METHODS.copy()
        methods["GET|POST"] -= 1
        method_of = dict(zip(others, self.pool(methods)))
        method_of[regions] = "GET|POST"

        posts = [e for e in others if method_of[e] == "POST"]
        json_entries = set(rng.sample(posts, JSON_FILES))
        rest = [e for e in others if e not in json_entries]
        empty_ct = set(rng.sample(rest, EMPTY_CONTENT_TYPE_FILES))
        other_version = set(rng.sample(others, NON_DATE_VERSION_FILES))
        other_path = set(rng.sample(others, OTHER_PATH_FILES))
        escaped = set(rng.sample(others, ESCAPED_FILES))

        with_params = rng.sample(others, FILE_COUNT - NULL_PARAMETER_FILES - 1)
        param_lists = dict(zip(with_params, self.parameter_trees(len(with_params))))
        param_lists[regions] = [
            parameter("AcceptLanguage", "返回结果所用的语言。取值:zh-CN、en-US。", "string", 0),
            parameter("RegionId", "地域ID。", "string", 0),
        ]

        files = []
        apis_of = {code: [] for code in codes}
        for entry in entries:
            code, name = entry
            description = "查询您可以使用的地域列表。" if entry == regions else self.describe_api(name)
            if entry in escaped:
                description += "\n注意:%s \u003c= 100 \u0026 %s \u003e 0。" % (name, name)
            if entry in json_entries:
                content_type = "application/json"
            elif entry in empty_ct:
                content_type = ""
            else:
                content_type = "form/x-www-form-urlencode"
            version = rng.choice(("v1", "V1", "v2", "V3")) if entry in other_version \
                else "20%02d-%02d-%02d" % (rng.randint(14, 25), rng.randint(1, 12), rng.randint(1, 28))
            path = rng.choice(("/v2.0", "/api/v1", "/v1", "/openapi", "/v3")) if entry in other_path else "/"
            api_object = api(name, description, param_lists.get(entry), method=method_of[entry],
                             content_type=content_type, version=version, path=path)
            files.append([code, name, api_object])
            apis_of[code].append(name)

        self.irregular_lists(codes, apis_of, files)

        products = []
        id_ = 10 * PRODUCT_COUNT + 500
        relabelled = set(rng.sample(codes[1:], 6))
        for code in codes:
            zh = rng.choice(ZH_PREFIX) + rng.choice(ZH_SUFFIX)
            if code == LARGEST_CODE:
                zh = "云服务器"
            label = code + "-open" if code in relabelled else code
            products.append(product(id_, code, zh, apis_of[code], domain_label=label))
            id_ -= rng.randint(1, 9)
        return products, files

    def irregular_lists(self, codes, apis_of, files):
        """Duplicates, names listed in another letter case, unlisted files, names off by case."""
        rng = self.rng
        # Products of 20 to 200 APIs have room for every share of repeats (at most five
        # listings per name) without passing LARGEST_SIZE names.
        middle = [c for c in codes[1:] if 20 <= len(apis_of[c]) <= 200]
        picked = rng.sample(middle, PRODUCTS_WITH_DUPLICATES + CASE_MISMATCHED_NAMES + UNLISTED_FILES)
        dup_codes = picked[:PRODUCTS_WITH_DUPLICATES]
        case_codes = picked[PRODUCTS_WITH_DUPLICATES:PRODUCTS_WITH_DUPLICATES + CASE_MISMATCHED_NAMES]
        unlisted_codes = picked[PRODUCTS_WITH_DUPLICATES + CASE_MISMATCHED_NAMES:]

        extra = LISTED_COUNT - (FILE_COUNT - UNLISTED_FILES)
        shares = [1] * PRODUCTS_WITH_DUPLICATES
        for _ in range(extra - PRODUCTS_WITH_DUPLICATES):
            shares[rng.randrange(PRODUCTS_WITH_DUPLICATES)] += 1
        for code, share in zip(dup_codes, shares):
            names = apis_of[code]
            originals = list(names)
            while share:
                name = rng.choice(originals)
                repeats = min(share, rng.randint(1, 4), 5 - names.count(name))
                if repeats <= 0:
                    continue
                for _ in range(repeats):
                    names.insert(rng.randrange(len(names) + 1), name)
                share -= repeats

        for code in case_codes:
            names = apis_of[code]
            i = rng.randrange(len(names))
            names[i] = flip_case(names[i], rng)

        for code in unlisted_codes:
            names = apis_of[code]
            names.pop(rng.randrange(len(names)))

        off_by_case = rng.sample([f for f in files if f[0] != LARGEST_CODE], NAMES_DIFFERING_IN_CASE)
        for f in off_by_case:
            f[2]["name"] = flip_case(f[2]["name"], rng)


def flip_case(name, rng):
    """The name with one letter after the first switched to the other case."""
    positions = [i for i in range(1, len(name)) if name[i].isalpha()]
    i = rng.choice(positions)
    return name[:i] + name[i].swapcase() + name[i + 1:]


def unique_names(params):
    """Parameter names unique on each level, as flags must be."""
    seen = set()
    for p in params:
        base = p["name"]
        n = 2
        while p["name"] in seen:
            p["name"] = "%s%d" % (base, n)
            n += 1
        seen.add(p["name"])
        if p["children"]:
            unique_names(p["children"])


def add_twins(files, rng):
    """Renames parameters so that three levels hold twins: same name, type and required state."""
    made = 0
    candidates = [f for f in files if f[2]["parameters"] and f[0] != LARGEST_CODE]
    rng.shuffle(candidates)
    for f in candidates:
        params = f[2]["parameters"]
        leaves = [p for p in params if not p["children"]]
        pair = next(((a, b) for i, a in enumerate(leaves) for b in leaves[i + 1:]
                     if (a["type"], a["required"]) == (b["type"], b["required"])), None)
        if pair is None:
            continue
        pair[1]["name"] = pair[0]["name"]
        f[2]["simple"] = simple_of(params)
        made += 1
        if made == 3:
            return


def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir", help="directory to write; products.json and the product folders in it are replaced")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    args = parser.parse_args(argv[1:])

    if os.path.isdir(args.out_dir) and os.listdir(args.out_dir) \
            and not os.path.isfile(os.path.join(args.out_dir, "products.json")):
        parser.error("%s is neither empty nor a catalogue tree; refusing to write into it" % args.out_dir)

    generator = Generator(args.seed)
    products, files = generator.build()
    add_twins(files, generator.rng)
    if os.path.isdir(args.out_dir):
        for entry in os.listdir(args.out_dir):
            path = os.path.join(args.out_dir, entry)
            if os.path.isdir(path) and all(f.endswith(".json") for f in os.listdir(path)):
                shutil.rmtree(path)
            elif entry == "products.json":
                os.remove(path)
    write_tree(args.out_dir, products, [tuple(f) for f in files])
    print("wrote %d products, %d API files, %d listed names to %s"
          % (len(products), len(files), sum(len(p["apis"]) for p in products), args.out_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
