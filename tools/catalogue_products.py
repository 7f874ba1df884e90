"""The shipped Quenbry Cloud products and their APIs, as data for author_catalogue.py."""

from catalogue_format import api, parameter


def S(name, desc, req=0):
    return parameter(name, desc, "string", req)


def I(name, desc, req=0):
    return parameter(name, desc, "int64", req)


def B(name, desc, req=0):
    return parameter(name, desc, "bool", req)


def F(name, desc, req=0):
    return parameter(name, desc, "float64", req)


def U(name, desc, req=0):
    """A parameter whose value kind the catalogue leaves open (empty type)."""
    return parameter(name, desc, "", req)


def Filt(name, desc, children=None, req=0):
    return parameter(name, desc, "Filter", req, children)


def Arr(name, desc, children=None, req=0, elem="string"):
    return parameter(name, desc, "Array", req, children, param_type=elem)


def Rep(name, desc, children=None, req=0, elem="string"):
    return parameter(name, desc, "RepeatList", req, children, param_type=elem)


def Obj(name, desc, children, req=0):
    return parameter(name, desc, "Object", req, children)


def form_post(name, desc, params, **kw):
    return api(name, desc, params, method="POST", content_type="form/x-www-form-urlencode", **kw)


def json_post(name, desc, params, **kw):
    return api(name, desc, params, method="POST", content_type="application/json", **kw)


def get(name, desc, params, content_type="", **kw):
    return api(name, desc, params, method="GET", content_type=content_type, **kw)


def region(req=1):
    return S("RegionId", "地域ID。可调用 DescribeRegions 查看最新的地域列表。", req)


def paging():
    return [
        I("PageNumber", "分页查询时的页码。起始值:1。\n默认值:1。"),
        I("PageSize", "分页查询时设置的每页行数。取值范围:1 <= PageSize <= 100。\n默认值:10。"),
    ]


def token_paging():
    return [
        S("NextToken", "查询凭证。取上一次调用返回的 NextToken 值,首次调用不填。"),
        I("MaxResults", "本次查询返回的最大条目数。取值范围:10 <= MaxResults <= 500。\n默认值:50。"),
    ]


def tags(desc="资源的标签列表,最多 20 个。"):
    return Filt("Tag", desc, [
        S("Key", "标签键。长度为 1~128 个字符,不能以 qb: 开头。"),
        S("Value", "标签值。长度为 0~128 个字符,可以为空字符串。"),
    ])


def filters(desc="过滤条件。多个过滤条件之间为逻辑与(\u0026)关系,同一条件的多个值之间为逻辑或关系。"):
    return Filt("Filter", desc, [
        S("Name", "过滤字段名。"),
        Rep("Value", "过滤字段的取值列表,最多 10 个。"),
    ])


def client_token():
    return S("ClientToken", "保证请求幂等性的客户端令牌。由客户端生成,只能包含 ASCII 字符,且不超过 64 个字符。")


def dry_run():
    return B("DryRun", "是否只预检此次请求。\n- true:检查参数、权限和库存,不真正执行。\n- false(默认):直接执行请求。")


GUX_VERSION = "2024-06-01"


def gux_apis():
    v = {"version": GUX_VERSION}
    instance_ids = Rep("InstanceId", "实例ID列表,最多 100 个。", req=1)
    return [
        api("DescribeRegions", "查询您可以使用的地域列表。", [
            S("AcceptLanguage", "返回结果中地域名称所用的语言。取值:\n- zh-CN:简体中文(默认)\n- en-US:英文"),
            S("InstanceChargeType", "实例的计费方式,用于筛选支持该计费方式的地域。取值:PrePaid、PostPaid。"),
            S("ResourceType", "资源类型,用于筛选支持该资源的地域。取值:instance、disk、reservedinstance。"),
        ], **v),
        api("DescribeZones", "查询某一地域下的可用区列表。", [
            region(),
            S("AcceptLanguage", "返回结果中可用区名称所用的语言。取值:zh-CN、en-US。"),
            B("Verbose", "是否展示可用区的详细库存信息。默认值:true。"),
        ], **v),
        api("DescribeInstances", "查询一台或多台实例的详细信息。\n支持按实例ID、名称、状态、网络和标签等条件组合筛选。", [
            region(),
            S("InstanceIds", "实例ID列表,JSON 数组格式,最多 100 个,如 [\"i-001\", \"i-002\"]。"),
            S("InstanceName", "实例名称,支持使用通配符 * 进行模糊搜索。"),
            S("Status", "实例状态。取值:Pending、Running、Starting、Stopping、Stopped。"),
            S("ZoneId", "可用区ID。"),
            S("VpcId", "专有网络ID。"),
            S("SubnetId", "子网ID。"),
            S("SecurityGroupId", "实例所属的安全组ID。"),
            S("InstanceType", "实例规格。"),
            S("PrivateIpAddresses", "实例的私网IP地址列表,JSON 数组格式。"),
            tags(),
            filters(),
        ] + paging(), **v),
        api("DescribeInstanceStatus", "批量查询实例的运行状态。", [
            region(),
            Rep("InstanceId", "实例ID列表,最多 100 个。"),
            S("ZoneId", "可用区ID。"),
        ] + paging(), **v),
        api("DescribeInstanceAttribute", "查询一台实例的属性信息。", [
            S("InstanceId", "实例ID。", 1),
        ], **v),
        api("DescribeInstanceTypes", "查询实例规格的详细信息,包括 vCPU 核数、内存大小、网络能力等。", [
            Rep("InstanceTypes", "实例规格列表,最多 10 个。未指定时查询全部规格。"),
            S("InstanceTypeFamily", "实例规格族,例如 qg7、qc7。"),
            I("MinimumCpuCoreCount", "vCPU 核数下限。"),
            I("MaximumCpuCoreCount", "vCPU 核数上限。"),
            F("MinimumMemorySize", "内存大小下限,单位 GiB。"),
            F("MaximumMemorySize", "内存大小上限,单位 GiB。"),
        ] + token_paging(), **v),
        api("DescribeInstanceTypeFamilies", "查询实例规格族列表。", [
            region(),
            S("Generation", "实例规格族所属的系列,例如 qb-1、qb-2。"),
        ], **v),
        api("DescribeAvailableResource", "查询某一可用区的资源库存。\n可以按实例规格、系统盘类型等条件查询是否有库存,下单前建议先调用本接口。", [
            region(),
            S("DestinationResource", "要查询的资源类型。取值:Zone、IoOptimized、InstanceType、SystemDisk、DataDisk、Network。", 1),
            S("ZoneId", "可用区ID。"),
            S("InstanceChargeType", "计费方式。取值:PrePaid、PostPaid(默认)。"),
            S("InstanceType", "实例规格。"),
            S("SystemDiskCategory", "系统盘类型。取值:cloud_essd(默认)、cloud_ssd、cloud_efficiency。"),
            F("Cores", "vCPU 核数。"),
            F("Memory", "内存大小,单位 GiB。"),
        ], **v),
        form_post("RunInstances", "创建一台或多台按量付费或者包年包月实例。\n创建前请确认账号余额充足,且所选可用区有足够库存。\n批量创建时,单次最多 100 台。", [
            region(),
            S("ZoneId", "实例所属的可用区ID。不填时由系统随机选择。"),
            S("ImageId", "镜像ID,启动实例时选择的镜像资源。", 1),
            S("InstanceType", "实例规格,例如 qg7.large。", 1),
            S("SecurityGroupId", "新建实例所属的安全组ID。"),
            S("SubnetId", "新建实例所属的子网ID。"),
            S("InstanceName", "实例名称。长度为 2~128 个字符,以大小写字母或中文开头。\n批量创建时可使用 name_[1,4] 形式自动编号。"),
            S("HostName", "实例的主机名。"),
            S("Password", "实例的登录密码。长度为 8~30 个字符,必须同时包含大写字母、小写字母、数字和特殊字符中的三项。\n特殊字符包括:()`~!@#$%^\u0026*-_+=|{}[]:;'\u003c\u003e,.?/"),
            S("KeyPairName", "密钥对名称。仅 Linux 实例有效。"),
            S("InstanceChargeType", "实例的付费方式。取值:PrePaid、PostPaid(默认)。"),
            I("Period", "购买资源的时长,单位由 PeriodUnit 指定。InstanceChargeType 为 PrePaid 时必填。"),
            S("PeriodUnit", "购买时长的单位。取值:Week、Month(默认)。"),
            B("AutoRenew", "是否自动续费。默认值:false。"),
            I("Amount", "创建实例的数量。取值范围:1~100。默认值:1。"),
            I("InternetMaxBandwidthOut", "公网出带宽最大值,单位 Mbit/s。取值范围:0~100。"),
            S("InternetChargeType", "网络计费类型。取值:PayByBandwidth、PayByTraffic(默认)。"),
            Obj("SystemDisk", "系统盘配置。", [
                I("Size", "系统盘大小,单位 GiB。取值范围:20~2048。"),
                S("Category", "系统盘的云盘种类。取值:cloud_essd、cloud_ssd、cloud_efficiency。"),
                S("PerformanceLevel", "ESSD 云盘的性能等级。取值:PL0、PL1(默认)、PL2、PL3。"),
            ]),
            Rep("DataDisk", "数据盘列表,最多 16 块。", [
                I("Size", "数据盘大小,单位 GiB。"),
                S("Category", "数据盘的云盘种类。"),
                S("SnapshotId", "创建数据盘使用的快照ID。"),
                B("Encrypted", "数据盘是否加密。默认值:false。"),
                B("DeleteWithInstance", "是否随实例释放。默认值:true。"),
            ]),
            Arr("NetworkInterface", "弹性网卡列表。", [
                S("SubnetId", "弹性网卡所属的子网ID。"),
                S("PrimaryIpAddress", "弹性网卡的主私网IP地址。"),
                Rep("SecurityGroupIds", "弹性网卡所属的安全组ID列表。"),
                Obj("Ipv6", "弹性网卡的 IPv6 配置。", [
                    I("AddressCount", "自动分配的 IPv6 地址数量。"),
                    Arr("AddressSet", "指定的 IPv6 地址列表。", [
                        S("Address", "IPv6 地址。"),
                    ]),
                ]),
            ]),
            Obj("InstanceMarketOptions", "抢占式实例的配置。", [
                S("MarketType", "市场类型。取值:spot。"),
                Obj("SpotOptions", "抢占式实例的出价配置。", [
                    F("MaxPrice", "每小时最高出价。取值范围:\u003e 0,最多三位小数。"),
                    S("InterruptionBehavior", "中断模式。取值:Terminate(默认)、Stop。"),
                ]),
            ]),
            S("UserData", "实例自定义数据,需要以 Base64 方式编码,原始数据最多为 32 KB。"),
            tags(),
            client_token(),
            dry_run(),
        ], **v),
        form_post("StartInstances", "启动一台或多台处于已停止状态的实例。", [
            region(), instance_ids, dry_run(),
        ], **v),
        form_post("StopInstances", "停止一台或多台处于运行中状态的实例。", [
            region(), instance_ids,
            B("ForceStop", "是否强制停止。强制停止相当于断电,可能丢失未写入磁盘的数据。默认值:false。"),
            S("StoppedMode", "停止模式。取值:\n- StopCharging:停机不收费\n- KeepCharging(默认):停机继续收费"),
            dry_run(),
        ], **v),
        form_post("RebootInstances", "重启一台或多台处于运行中状态的实例。", [
            region(), instance_ids,
            B("ForceReboot", "是否强制重启。默认值:false。"),
        ], **v),
        form_post("TerminateInstances", "释放一台或多台按量付费实例。\n释放后实例上的数据将被清除且不可恢复,请谨慎操作。", [
            region(), instance_ids,
            B("Force", "是否强制释放运行中的实例。默认值:false。"),
            client_token(),
        ], **v),
        form_post("ModifyInstanceAttribute", "修改一台实例的名称、描述、主机名或密码等属性。", [
            S("InstanceId", "实例ID。", 1),
            S("InstanceName", "实例名称。"),
            S("Description", "实例描述。长度为 2~256 个字符,不能以 http:// 或 https:// 开头。"),
            S("HostName", "实例主机名。"),
            S("Password", "实例的新登录密码。修改后需重启实例才能生效。"),
            Rep("SecurityGroupIds", "实例重新加入的安全组ID列表。"),
        ], **v),
        form_post("ModifyInstanceSpec", "调整一台按量付费实例的规格和公网带宽。", [
            region(),
            S("InstanceId", "实例ID。", 1),
            S("InstanceType", "新的实例规格。"),
            I("InternetMaxBandwidthOut", "新的公网出带宽最大值,单位 Mbit/s。"),
            B("AllowMigrateAcrossZone", "是否允许跨可用区迁移以完成变配。默认值:false。"),
            client_token(),
        ], **v),
        api("DescribeInstanceVncUrl", "查询一台实例的管理终端地址。\n地址的有效期为 15 秒,过期后需要重新查询。", [
            region(),
            S("InstanceId", "实例ID。", 1),
        ], **v),
        api("GetInstanceConsoleOutput", "获取一台实例的系统命令行输出,数据以 Base64 编码。", [
            region(),
            S("InstanceId", "实例ID。", 1),
            B("RemoveSymbols", "是否去除返回结果中的转义字符。默认值:false。"),
        ], **v),
        api("DescribeImages", "查询您可以使用的镜像资源。", [
            region(),
            S("ImageId", "镜像ID,多个ID之间用半角逗号(,)隔开。"),
            S("ImageName", "镜像名称,支持模糊搜索。"),
            S("ImageOwnerAlias", "镜像来源。取值:system、self、others、marketplace。"),
            S("OSType", "镜像的操作系统类型。取值:windows、linux。"),
            S("Architecture", "镜像的体系架构。取值:i386、x86_64、arm64。"),
            S("Status", "镜像状态,多个值之间用半角逗号(,)隔开。默认值:Available。"),
            filters(),
        ] + paging(), **v),
        form_post("CreateImage", "使用实例或快照创建一份自定义镜像。", [
            region(),
            S("InstanceId", "实例ID。与 SnapshotId 二选一。"),
            S("SnapshotId", "快照ID。与 InstanceId 二选一。"),
            S("ImageName", "镜像名称。长度为 2~128 个字符。"),
            S("Description", "镜像的描述信息。"),
            Rep("DiskDeviceMapping", "自定义镜像的云盘与快照映射关系。", [
                S("SnapshotId", "快照ID。"),
                I("Size", "云盘大小,单位 GiB。"),
                S("Device", "云盘的设备名,例如 /dev/xvdb。"),
            ]),
            tags(),
            client_token(),
        ], **v),
        form_post("CopyImage", "复制一份自定义镜像到其他地域。", [
            region(),
            S("ImageId", "源自定义镜像ID。", 1),
            S("DestinationRegionId", "目标地域ID。", 1),
            S("DestinationImageName", "目标镜像名称。"),
            B("Encrypted", "是否加密目标镜像。默认值:false。"),
        ], **v),
        form_post("DeleteImage", "删除一份自定义镜像。", [
            region(),
            S("ImageId", "镜像ID。", 1),
            B("Force", "是否强制删除正在被实例使用的镜像。默认值:false。"),
        ], **v),
        api("DescribeDisks", "查询一块或多块云盘的详细信息。", [
            region(),
            S("ZoneId", "可用区ID。"),
            S("DiskIds", "云盘ID列表,JSON 数组格式,最多 100 个。"),
            S("InstanceId", "云盘挂载的实例ID。"),
            S("DiskType", "云盘类型。取值:all(默认)、system、data。"),
            S("Category", "云盘种类。"),
            B("Portable", "云盘是否支持卸载。"),
            tags(),
        ] + paging(), **v),
        form_post("CreateDisk", "创建一块按量付费数据盘。", [
            region(),
            S("ZoneId", "可用区ID。与 InstanceId 二选一。"),
            S("InstanceId", "创建后自动挂载的实例ID。"),
            S("DiskName", "云盘名称。"),
            S("DiskCategory", "数据盘种类。取值:cloud_essd(默认)、cloud_ssd、cloud_efficiency。"),
            I("Size", "容量大小,单位 GiB。取值范围:20~32768。"),
            S("SnapshotId", "创建云盘使用的快照。"),
            B("Encrypted", "是否加密云盘。默认值:false。"),
            tags(),
            client_token(),
        ], **v),
        form_post("AttachDisk", "为一台实例挂载一块数据盘。\n实例必须处于运行中或已停止状态,云盘必须处于待挂载状态。", [
            S("InstanceId", "实例ID。", 1),
            S("DiskId", "云盘ID。", 1),
            B("DeleteWithInstance", "释放实例时是否同时释放云盘。默认值:false。"),
        ], **v),
        form_post("DetachDisk", "从一台实例上卸载一块数据盘。", [
            S("InstanceId", "实例ID。", 1),
            S("DiskId", "云盘ID。", 1),
        ], **v),
        form_post("ResizeDisk", "扩容一块云盘。\n新容量必须大于当前容量,扩容后需要在操作系统内扩展分区和文件系统。", [
            S("DiskId", "云盘ID。", 1),
            I("NewSize", "扩容后的容量,单位 GiB。", 1),
            S("Type", "扩容方式。取值:offline(默认)、online。"),
        ], **v),
        form_post("DeleteDisk", "释放一块按量付费数据盘。", [
            S("DiskId", "云盘ID。", 1),
        ], **v),
        form_post("CreateSnapshot", "为一块云盘创建快照。", [
            S("DiskId", "云盘ID。", 1),
            S("SnapshotName", "快照名称。不能以 auto 开头,以免与自动快照冲突。"),
            S("Description", "快照的描述。"),
            I("RetentionDays", "快照保留天数。取值范围:1~65536。不填时永久保留。"),
            tags(),
        ], **v),
        api("DescribeSnapshots", "查询一块云盘的所有快照。", [
            region(),
            S("DiskId", "云盘ID。"),
            S("InstanceId", "实例ID。"),
            S("SnapshotIds", "快照ID列表,JSON 数组格式,最多 100 个。"),
            S("SnapshotType", "快照类型。取值:auto、user、all(默认)。"),
            S("Status", "快照状态。取值:progressing、accomplished、failed、all(默认)。"),
        ] + paging(), **v),
        form_post("DeleteSnapshot", "删除一份快照。", [
            S("SnapshotId", "快照ID。", 1),
            B("Force", "是否强制删除已用于创建云盘的快照。"),
        ], **v),
        form_post("CreateKeyPair", "创建一对 SSH 密钥对。\n私钥只在创建时返回一次,请妥善保存。", [
            region(),
            S("KeyPairName", "密钥对名称。长度为 2~128 个字符。", 1),
            tags(),
        ], **v),
        form_post("ImportKeyPair", "导入一对由第三方工具生成的 RSA 密钥对的公钥。", [
            region(),
            S("KeyPairName", "密钥对名称。", 1),
            S("PublicKeyBody", "密钥对的公钥内容,例如 ssh-rsa AAAA... user@host。", 1),
        ], **v),
        api("DescribeKeyPairs", "查询一个或多个密钥对。", [
            region(),
            S("KeyPairName", "密钥对名称,支持通配符 *。"),
            S("KeyPairFingerPrint", "密钥对的指纹。"),
        ] + paging(), **v),
        form_post("DeleteKeyPairs", "删除一对或多对 SSH 密钥对。", [
            region(),
            S("KeyPairNames", "密钥对名称列表,JSON 数组格式,最多 100 个。", 1),
        ], **v),
        json_post("CreateLaunchTemplate", "创建一个实例启动模板。\n启动模板保存了创建实例所需的全部配置,可用于快速创建实例或弹性伸缩组。", [
            region(),
            S("LaunchTemplateName", "启动模板名称。", 1),
            S("VersionDescription", "启动模板版本的描述。"),
            Obj("TemplateData", "模板中的实例配置。", [
                S("ImageId", "镜像ID。"),
                S("InstanceType", "实例规格。"),
                Obj("SystemDisk", "系统盘配置。", [
                    I("Size", "系统盘大小,单位 GiB。"),
                    S("Category", "系统盘种类。"),
                ]),
                Arr("NetworkInterfaces", "弹性网卡列表。", [
                    S("SubnetId", "子网ID。"),
                    Arr("SecurityGroupIds", "安全组ID列表。"),
                    Obj("Ipv6", "IPv6 配置。", [
                        I("AddressCount", "IPv6 地址数量。"),
                        Arr("Addresses", "指定的 IPv6 地址。"),
                    ]),
                ]),
                Arr("Tags", "实例标签。", [
                    S("Key", "标签键。"),
                    S("Value", "标签值。"),
                ]),
            ], 1),
        ], **v),
        api("DescribeLaunchTemplates", "查询实例启动模板列表。", [
            region(),
            Rep("LaunchTemplateId", "启动模板ID列表。"),
            Rep("LaunchTemplateName", "启动模板名称列表。"),
        ] + paging(), **v),
        api("DescribeAccountAttributes", "查询账号在某一地域的资源配额,例如可创建的按量实例 vCPU 总数。", [
            region(),
            Rep("AttributeName", "配额名称列表。取值:max-postpaid-instance-vcpu-count、max-security-groups、max-elastic-network-interfaces 等。"),
            S("ZoneId", "可用区ID。"),
        ], **v),
        get("DescribeServiceStatus", "查询云服务器服务的开通状态。", None, **v),
        get("DescribeTaskAttribute", "查询一个异步任务的详细信息。", [
            region(),
            S("TaskId", "任务ID。", 1),
        ], content_type="form/x-www-form-urlencode", **v),
        api("DescribeTasks", "查询异步任务列表。", [
            region(),
            S("TaskIds", "任务ID,多个ID之间用半角逗号(,)隔开,最多 100 个。"),
            S("TaskAction", "任务类型。取值:ImportImage、ExportImage、RedeployInstance 等。"),
            S("TaskStatus", "任务状态。取值:Finished、Processing、Failed。"),
            S("StartTime", "查询的开始时间,格式为 yyyy-MM-ddTHH:mm:ssZ (UTC)。"),
            S("EndTime", "查询的结束时间,格式为 yyyy-MM-ddTHH:mm:ssZ (UTC)。"),
        ] + paging(), method="POST|GET", **v),
    ]


VPC_VERSION = "2024-03-15"


def vpc_apis():
    v = {"version": VPC_VERSION}
    return [
        form_post("CreateVpc", "创建一个专有网络(VPC)。", [
            region(),
            S("CidrBlock", "VPC 的网段。建议使用 10.0.0.0/8、172.16.0.0/12、192.168.0.0/16 及其子网,\n掩码长度必须在 8 到 24 之间(即 8 \u003c= 掩码 \u003c= 24)。", 1),
            S("VpcName", "VPC 的名称。长度为 1~128 个字符。"),
            S("Description", "VPC 的描述信息。"),
            B("EnableIpv6", "是否开启 IPv6 网段。默认值:false。"),
            tags(),
            client_token(),
            dry_run(),
        ], **v),
        api("DescribeVpcs", "查询已创建的专有网络。", [
            region(),
            S("VpcId", "VPC 的ID,多个ID之间用半角逗号(,)隔开,最多 20 个。"),
            S("VpcName", "VPC 的名称。"),
            B("IsDefault", "是否只查询默认 VPC。"),
            tags(),
        ] + paging(), **v),
        api("DescribeVpcAttribute", "查询一个专有网络的配置信息。", [
            region(),
            S("VpcId", "VPC 的ID。", 1),
        ], **v),
        form_post("ModifyVpcAttribute", "修改专有网络的名称、描述和网段。", [
            region(),
            S("VpcId", "VPC 的ID。", 1),
            S("VpcName", "新的 VPC 名称。"),
            S("Description", "新的 VPC 描述。"),
            S("CidrBlock", "新的 VPC 网段,只能扩大不能缩小。"),
        ], **v),
        form_post("DeleteVpc", "删除一个专有网络。\n删除前请先删除其中的子网、安全组、NAT 网关等资源。", [
            region(),
            S("VpcId", "VPC 的ID。", 1),
            B("ForceDelete", "是否强制删除(同时删除其中的空路由表等资源)。默认值:false。"),
        ], **v),
        form_post("CreateSubnet", "在专有网络中创建一个子网。", [
            region(),
            S("VpcId", "子网所属 VPC 的ID。", 1),
            S("ZoneId", "子网所属的可用区ID。", 1),
            S("CidrBlock", "子网的网段,必须是所属 VPC 网段的子集。", 1),
            S("SubnetName", "子网的名称。"),
            S("Description", "子网的描述。"),
            I("Ipv6CidrBlock", "子网 IPv6 网段的最后 8 位,取值范围:0~255。"),
            tags(),
            client_token(),
        ], **v),
        api("DescribeSubnets", "查询子网列表。", [
            region(),
            S("VpcId", "VPC 的ID。"),
            S("ZoneId", "可用区ID。"),
            S("SubnetId", "子网ID,多个ID之间用半角逗号(,)隔开。"),
            S("SubnetName", "子网名称。"),
            filters(),
        ] + paging(), **v),
        form_post("ModifySubnetAttribute", "修改子网的名称和描述。", [
            region(),
            S("SubnetId", "子网ID。", 1),
            S("SubnetName", "新的子网名称。"),
            S("Description", "新的子网描述。"),
        ], **v),
        form_post("DeleteSubnet", "删除一个子网。子网中不能有云资源。", [
            region(),
            S("SubnetId", "子网ID。", 1),
        ], **v),
        form_post("CreateSecurityGroup", "创建一个安全组。\n新建安全组默认拒绝所有入方向访问、允许所有出方向访问。", [
            region(),
            S("VpcId", "安全组所属 VPC 的ID。", 1),
            S("SecurityGroupName", "安全组名称。"),
            S("Description", "安全组描述。"),
            S("SecurityGroupType", "安全组类型。取值:normal(默认)、enterprise。"),
            tags(),
            client_token(),
        ], **v),
        api("DescribeSecurityGroups", "查询安全组列表。", [
            region(),
            S("VpcId", "VPC 的ID。"),
            S("SecurityGroupIds", "安全组ID列表,JSON 数组格式,最多 100 个。"),
            S("SecurityGroupName", "安全组名称。"),
            tags(),
            filters(),
        ] + paging(), **v),
        api("DescribeSecurityGroupAttribute", "查询一个安全组的规则详情。", [
            region(),
            S("SecurityGroupId", "安全组ID。", 1),
            S("Direction", "规则方向。取值:ingress、egress、all(默认)。"),
        ], **v),
        form_post("AuthorizeSecurityGroupIngress", "为安全组添加入方向规则。\n一次最多添加 100 条规则;规则的优先级取值 1~100,数字越小优先级越高。", [
            region(),
            S("SecurityGroupId", "安全组ID。", 1),
            Rep("Permissions", "安全组规则列表。", [
                S("IpProtocol", "协议类型。取值:TCP、UDP、ICMP、ICMPv6、GRE、ALL。"),
                S("PortRange", "目的端口范围,例如 22/22、1/65535;ICMP 协议为 -1/-1。"),
                S("SourceCidrIp", "源端 IPv4 网段,例如 10.0.0.0/8。"),
                S("SourceGroupId", "源端安全组ID。"),
                S("Policy", "访问策略。取值:accept(默认)、drop。"),
                I("Priority", "规则优先级。取值范围:1~100。"),
                S("Description", "规则描述。"),
            ], 1),
            client_token(),
        ], **v),
        form_post("AuthorizeSecurityGroupEgress", "为安全组添加出方向规则。", [
            region(),
            S("SecurityGroupId", "安全组ID。", 1),
            Rep("Permissions", "安全组规则列表。", [
                S("IpProtocol", "协议类型。"),
                S("PortRange", "目的端口范围。"),
                S("DestCidrIp", "目的端 IPv4 网段。"),
                S("DestGroupId", "目的端安全组ID。"),
                S("Policy", "访问策略。取值:accept(默认)、drop。"),
                I("Priority", "规则优先级。"),
            ], 1),
        ], **v),
        form_post("RevokeSecurityGroupIngress", "删除安全组的入方向规则。", [
            region(),
            S("SecurityGroupId", "安全组ID。", 1),
            Rep("SecurityGroupRuleId", "安全组规则ID列表。"),
        ], **v),
        form_post("RevokeSecurityGroupEgress", "删除安全组的出方向规则。", [
            region(),
            S("SecurityGroupId", "安全组ID。", 1),
            Rep("SecurityGroupRuleId", "安全组规则ID列表。"),
        ], **v),
        form_post("DeleteSecurityGroup", "删除一个安全组。\n安全组内不能有实例,也不能被其他安全组的规则引用。", [
            region(),
            S("SecurityGroupId", "安全组ID。", 1),
        ], **v),
        form_post("AllocateEipAddress", "申请一个弹性公网IP(EIP)。", [
            region(),
            S("Bandwidth", "EIP 的带宽峰值,单位 Mbit/s。默认值:5。"),
            S("InternetChargeType", "EIP 的计量方式。取值:PayByBandwidth(默认)、PayByTraffic。"),
            S("InstanceChargeType", "EIP 的计费方式。取值:PrePaid、PostPaid(默认)。"),
            S("ISP", "线路类型。取值:BGP(默认)、BGP_PRO。"),
            S("Name", "EIP 的名称。"),
            tags(),
            client_token(),
        ], **v),
        api("DescribeEipAddresses", "查询指定地域已创建的弹性公网IP。", [
            region(),
            S("AllocationId", "EIP 的ID,多个ID之间用半角逗号(,)隔开,最多 50 个。"),
            S("EipAddress", "EIP 的IP地址。"),
            S("Status", "EIP 的状态。取值:Associating、Unassociating、InUse、Available。"),
            S("AssociatedInstanceType", "绑定的资源类型。取值:EcsInstance、SlbInstance、Nat、NetworkInterface。"),
            S("AssociatedInstanceId", "绑定的资源ID。"),
            tags(),
        ] + paging(), **v),
        form_post("AssociateEipAddress", "将弹性公网IP绑定到同地域的云资源上。", [
            region(),
            S("AllocationId", "EIP 的ID。", 1),
            S("InstanceId", "要绑定 EIP 的实例ID。", 1),
            S("InstanceType", "要绑定 EIP 的资源类型。取值:EcsInstance(默认)、SlbInstance、Nat、NetworkInterface。"),
            S("PrivateIpAddress", "交换机网段内的一个IP地址。"),
        ], **v),
        form_post("UnassociateEipAddress", "将弹性公网IP从绑定的云资源上解绑。", [
            region(),
            S("AllocationId", "EIP 的ID。", 1),
            S("InstanceId", "已绑定的实例ID。", 1),
            B("Force", "当 EIP 绑定了 NAT 网关且产生了 DNAT 或 SNAT 条目时,是否强制解绑。"),
        ], **v),
        form_post("ModifyEipAddressAttribute", "修改弹性公网IP的名称、描述和带宽峰值。", [
            region(),
            S("AllocationId", "EIP 的ID。", 1),
            S("Bandwidth", "新的带宽峰值,单位 Mbit/s。"),
            S("Name", "新的名称。"),
            S("Description", "新的描述。"),
        ], **v),
        form_post("ReleaseEipAddress", "释放一个弹性公网IP。只能释放处于可用状态的 EIP。", [
            region(),
            S("AllocationId", "EIP 的ID。", 1),
        ], **v),
        api("DescribeRouteTables", "查询路由表列表。", [
            region(),
            S("VpcId", "VPC 的ID。"),
            S("RouteTableId", "路由表ID。"),
            S("RouteTableType", "路由表类型。取值:System、Custom。"),
        ] + paging(), **v),
        form_post("CreateRouteEntry", "在路由表中添加一条自定义路由条目。", [
            region(),
            S("RouteTableId", "路由表ID。", 1),
            S("DestinationCidrBlock", "目标网段。", 1),
            S("NextHopType", "下一跳类型。取值:Instance、HaVip、NetworkInterface、NatGateway、VpnGateway。", 1),
            S("NextHopId", "下一跳实例的ID。", 1),
            S("RouteEntryName", "路由条目名称。"),
        ], **v),
        form_post("DeleteRouteEntry", "删除路由表中的一条自定义路由条目。", [
            region(),
            S("RouteTableId", "路由表ID。", 1),
            S("RouteEntryId", "路由条目ID。", 1),
        ], **v),
        json_post("CreateNatGateway", "创建一个 NAT 网关,并可同时创建 SNAT 规则。", [
            region(),
            S("VpcId", "NAT 网关所属 VPC 的ID。", 1),
            S("SubnetId", "NAT 网关所属的子网ID。", 1),
            S("Name", "NAT 网关名称。"),
            S("Spec", "NAT 网关规格。取值:Small(默认)、Middle、Large。"),
            Arr("SnatEntries", "同时创建的 SNAT 规则。", [
                S("SourceCidr", "源网段。"),
                Arr("EipAllocationIds", "SNAT 使用的 EIP 的ID列表。"),
            ]),
            client_token(),
        ], **v),
        api("DescribeNatGateways", "查询 NAT 网关列表。", [
            region(),
            S("VpcId", "VPC 的ID。"),
            S("NatGatewayId", "NAT 网关ID。"),
            S("Name", "NAT 网关名称。"),
        ] + paging(), **v),
        form_post("DeleteNatGateway", "删除一个 NAT 网关。", [
            region(),
            S("NatGatewayId", "NAT 网关ID。", 1),
            B("Force", "是否强制删除(同时删除其中的 SNAT 和 DNAT 条目)。默认值:false。"),
        ], **v),
    ]


PRODUCTS = [
    ("gux", "云服务器", gux_apis()),
    ("vpc", "专有网络", vpc_apis()),
]
