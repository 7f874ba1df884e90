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
            U("CreditMode", "突发性能实例的运行模式。取值:Standard、Unlimited。\n不填时保持不变。"),
        ], **v),
        form_post("ModifyInstanceType", "调整一台按量付费实例的规格和公网带宽。", [
            region(),
            S("InstanceId", "实例ID。", 1),
            S("InstanceType", "新的实例规格。"),
            I("InternetMaxBandwidthOut", "新的公网出带宽最大值,单位 Mbit/s。"),
            B("AllowMigrateAcrossZone", "是否允许跨可用区迁移以完成变配。默认值:false。"),
            client_token(),
        ], **v),
        api("DescribeInstanceHistoryEvents", "查询实例的系统事件历史,例如因硬件故障引起的重启和迁移。", [
            region(),
            S("InstanceId", "实例ID。不填时查询全部实例的事件。"),
            Filt("EventType", "系统事件的类型列表,最多 10 个。取值:SystemMaintenance.Reboot、SystemFailure.Redeploy、InstanceExpiration.Stop 等。", req=1),
            Arr("InstanceEventCycleStatus", "系统事件的生命周期状态列表。取值:Scheduled、Avoided、Executing、Executed、Canceled、Failed。", req=1),
            S("NotBefore", "事件计划执行时间的下限,格式为 yyyy-MM-ddTHH:mm:ssZ (UTC)。"),
        ] + paging(), **v),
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
            S("Size", "NAT 网关规格。取值:Small(默认)、Middle、Large。"),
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



QOS_VERSION = "2023-11-20"


def bucket(req=1):
    return S("BucketName", "存储空间(Bucket)名称。长度为 3~63 个字符,只能包含小写字母、数字和短划线(-),\n且必须以小写字母或数字开头和结尾。", req)


def qos_apis():
    v = {"version": QOS_VERSION}
    return [
        get("ListBuckets", "列举当前账号下的所有存储空间。", [
            S("Prefix", "只返回名称以该前缀开头的存储空间。"),
            S("Marker", "从该名称之后(按字典序)开始返回。"),
            I("MaxKeys", "单次返回的最大个数。取值范围:1~1000。默认值:100。"),
            S("ResourceGroupId", "资源组ID。"),
        ], **v),
        form_post("CreateBucket", "创建一个存储空间。\n存储空间名称在全局唯一,创建后不能修改。", [
            region(),
            bucket(),
            S("StorageClass", "存储类型。取值:Standard(默认)、IA、Archive、ColdArchive。"),
            S("Acl", "存储空间的访问权限。取值:private(默认)、public-read、public-read-write。"),
            S("DataRedundancyType", "数据容灾类型。取值:LRS(默认)、ZRS。"),
            tags(),
        ], **v),
        api("GetBucketInfo", "查看存储空间的详细信息,包括地域、创建时间、存储类型和访问权限等。", [bucket()], **v),
        get("GetBucketLocation", "查看存储空间所在的地域。", [bucket()], **v),
        get("GetBucketStat", "查询存储空间的存储容量和文件数量。\n统计数据有约 1 小时的延迟。", [bucket()],
            content_type="form/x-www-form-urlencode", **v),
        form_post("DeleteBucket", "删除一个存储空间。\n只能删除没有任何文件(Object)和未完成分片的存储空间。", [bucket()], **v),
        form_post("PutBucketAcl", "设置存储空间的访问权限。", [
            bucket(),
            S("Acl", "访问权限。取值:private、public-read、public-read-write。", 1),
        ], **v),
        api("GetBucketAcl", "查看存储空间的访问权限。", [bucket()], **v),
        json_post("PutBucketLifecycle", "设置存储空间的生命周期规则。\n规则可以在文件到期后转换存储类型或删除文件,以及清理未完成的分片。\n一个存储空间最多 1000 条规则,新设置会覆盖原有规则。", [
            bucket(),
            Arr("Rules", "生命周期规则列表。", [
                S("ID", "规则ID,最多 255 个字符。"),
                S("Prefix", "规则作用的文件前缀。"),
                S("Status", "规则状态。取值:Enabled、Disabled。"),
                Obj("Expiration", "文件过期配置。", [
                    I("Days", "距最后修改时间的天数。"),
                    S("CreatedBeforeDate", "在该日期之前创建的文件过期,格式为 yyyy-MM-dd。"),
                ]),
                Arr("Transitions", "存储类型转换配置列表。", [
                    I("Days", "距最后修改时间的天数。"),
                    S("StorageClass", "转换后的存储类型。取值:IA、Archive、ColdArchive。"),
                ]),
                Obj("Filter", "规则的过滤条件。", [
                    Arr("Not", "不作用于这些文件。", [
                        S("Prefix", "排除的文件前缀。"),
                        Obj("Tag", "排除带有该标签的文件。", [
                            S("Key", "标签键。"),
                            S("Value", "标签值。"),
                        ]),
                    ]),
                    I("ObjectSizeGreaterThan", "只作用于大于该大小(字节)的文件。"),
                    I("ObjectSizeLessThan", "只作用于小于该大小(字节)的文件。"),
                ]),
            ], 1),
        ], **v),
        api("GetBucketLifecycle", "查看存储空间的生命周期规则。", [bucket()], **v),
        form_post("DeleteBucketLifecycle", "删除存储空间的全部生命周期规则。", [bucket()], **v),
        json_post("PutBucketCors", "设置存储空间的跨域资源共享(CORS)规则。", [
            bucket(),
            Arr("CORSRules", "CORS 规则列表,最多 10 条。", [
                Arr("AllowedOrigins", "允许的跨域请求来源,支持通配符 *。"),
                Arr("AllowedMethods", "允许的跨域请求方法。取值:GET、PUT、DELETE、POST、HEAD。"),
                Arr("AllowedHeaders", "允许的跨域请求头。"),
                Arr("ExposeHeaders", "允许用户从应用程序中访问的响应头。"),
                I("MaxAgeSeconds", "浏览器对预检(OPTIONS)请求结果的缓存时间,单位秒。"),
            ], 1),
            B("ResponseVary", "是否返回 Vary: Origin 头。默认值:false。"),
        ], **v),
        api("GetBucketCors", "查看存储空间的 CORS 规则。", [bucket()], **v),
        json_post("PutBucketPolicy", "设置存储空间的授权策略。\n策略为 JSON 文本,可授权其他账号或匿名用户访问指定的资源。", [
            bucket(),
            U("Policy", "授权策略的内容,大小不超过 16 KB。", 1),
        ], **v),
        api("GetBucketPolicy", "查看存储空间的授权策略。", [bucket()], **v),
        form_post("PutBucketVersioning", "设置存储空间的版本控制状态。", [
            bucket(),
            S("Status", "版本控制状态。取值:Enabled、Suspended。", 1),
        ], **v),
        api("GetBucketVersioning", "查看存储空间的版本控制状态。", [bucket()], **v),
        api("ListObjects", "列举存储空间中的文件(Object)。\n按文件名的字典序返回,单次最多返回 1000 个。", [
            bucket(),
            S("Prefix", "只返回以该前缀开头的文件。"),
            S("Delimiter", "对文件名进行分组的字符,常用 / 模拟目录。"),
            S("ContinuationToken", "从该令牌处继续列举,取上一次返回的 NextContinuationToken。"),
            S("StartAfter", "从该文件名之后(按字典序)开始返回。"),
            I("MaxKeys", "返回文件的最大数量。取值范围:1~1000。默认值:100。"),
            B("FetchOwner", "是否返回文件的所有者信息。默认值:false。"),
        ], **v),
        api("ListObjectVersions", "列举存储空间中文件的所有版本,包括删除标记。", [
            bucket(),
            S("Prefix", "只返回以该前缀开头的文件。"),
            S("KeyMarker", "从该文件名之后开始返回。"),
            S("VersionIdMarker", "与 KeyMarker 一起使用,从该版本之后开始返回。"),
            I("MaxKeys", "返回的最大数量。"),
        ], **v),
        api("GetObjectMeta", "查看一个文件的元数据,包括大小、ETag 和最后修改时间。", [
            bucket(),
            S("Key", "文件的完整路径,不包含存储空间名称。", 1),
            S("VersionId", "文件的版本ID。"),
        ], **v),
        form_post("CopyObject", "在同一地域内复制一个文件。\n单个文件不超过 1 GB 时可以直接复制,更大的文件请使用分片复制。", [
            bucket(),
            S("Key", "目标文件的完整路径。", 1),
            S("SourceBucket", "源存储空间名称。", 1),
            S("SourceKey", "源文件的完整路径。", 1),
            S("MetadataDirective", "目标文件元数据的来源。取值:COPY(默认)、REPLACE。"),
            S("StorageClass", "目标文件的存储类型。"),
        ], **v),
        form_post("DeleteObjects", "批量删除一个存储空间中的多个文件,单次最多 1000 个。", [
            bucket(),
            Rep("Key", "要删除的文件路径列表。", req=1),
            B("Quiet", "是否只返回删除失败的文件。默认值:false。"),
        ], **v),
        form_post("RestoreObject", "解冻一个归档或冷归档类型的文件。", [
            bucket(),
            S("Key", "文件的完整路径。", 1),
            I("Days", "解冻后副本的保持天数。取值范围:1~7。默认值:1。"),
            S("Tier", "冷归档文件的解冻优先级。取值:Expedited、Standard(默认)、Bulk。"),
        ], **v),
        api("ListMultipartUploads", "列举存储空间中所有进行中的分片上传事件。", [
            bucket(),
            S("Prefix", "只返回文件名以该前缀开头的事件。"),
            S("KeyMarker", "从该文件名之后开始返回。"),
            S("UploadIdMarker", "与 KeyMarker 一起使用。"),
            I("MaxUploads", "返回的最大数量。取值范围:1~1000。默认值:1000。"),
        ], **v),
        form_post("AbortMultipartUpload", "取消一个分片上传事件并删除已上传的分片。", [
            bucket(),
            S("Key", "文件的完整路径。", 1),
            S("UploadId", "分片上传事件的ID。", 1),
        ], **v),
        api("GenerateSignedUrl", "为一个文件生成带签名的临时访问地址。\n地址中包含 Expires \u0026 Signature 参数,有效期内任何人都可以通过该地址访问文件。", [
            bucket(),
            S("Key", "文件的完整路径。", 1),
            I("Expires", "有效期,单位秒。取值范围:1~604800。默认值:3600。"),
            S("HttpMethod", "允许的请求方法。取值:GET(默认)、PUT。"),
        ], **v),
        get("DescribeQosRegions", "查询对象存储服务可用的地域及其访问域名。", None, **v),
    ]


RDS_VERSION = "2024-01-10"


def db_instance(req=1):
    return S("DBInstanceId", "数据库实例ID。", req)


def rds_apis():
    v = {"version": RDS_VERSION}
    return [
        api("DescribeEngineVersions", "查询数据库引擎及其可用版本。", [
            region(),
            S("Engine", "数据库引擎。取值:MySQL、PostgreSQL、SQLServer、MariaDB。"),
        ], **v),
        api("DescribeAvailableClasses", "查询一个可用区中可购买的实例规格。", [
            region(),
            S("ZoneId", "可用区ID。", 1),
            S("Engine", "数据库引擎。", 1),
            S("EngineVersion", "数据库版本,例如 8.0。", 1),
            S("Category", "实例系列。取值:Basic、HighAvailability、Finance。"),
            S("StorageType", "存储类型。取值:local_ssd、cloud_ssd、cloud_essd。"),
        ], **v),
        form_post("CreateDBInstance", "创建一个数据库实例。\n创建前请确认所选可用区和规格有库存,且已有专有网络和子网。", [
            region(),
            S("ZoneId", "可用区ID。", 1),
            S("Engine", "数据库引擎。取值:MySQL、PostgreSQL、SQLServer、MariaDB。", 1),
            S("EngineVersion", "数据库版本。", 1),
            S("DBInstanceClass", "实例规格,例如 qdb.mysql.s2.large。", 1),
            I("DBInstanceStorage", "存储空间,单位 GB,每 5 GB 递增。", 1),
            S("DBInstanceStorageType", "存储类型。取值:local_ssd、cloud_ssd、cloud_essd(默认)。"),
            S("VpcId", "专有网络ID。", 1),
            S("SubnetId", "子网ID。", 1),
            S("DBInstanceDescription", "实例描述。长度为 2~256 个字符。"),
            S("SecurityIPList", "允许访问的IP白名单,多个IP之间用半角逗号(,)隔开,最多 1000 个。\n0.0.0.0/0 表示不限制访问,存在安全风险。"),
            S("PayType", "付费类型。取值:Postpaid(默认)、Prepaid。"),
            S("Period", "预付费的时长单位。取值:Year、Month。"),
            I("UsedTime", "预付费的购买时长。"),
            B("AutoRenew", "是否自动续费。"),
            tags(),
            client_token(),
        ], **v),
        api("DescribeDBInstances", "查询数据库实例列表。", [
            region(),
            S("Engine", "数据库引擎。"),
            S("DBInstanceStatus", "实例状态,例如 Creating、Running、Deleting、Rebooting。"),
            S("DBInstanceId", "实例ID,多个ID之间用半角逗号(,)隔开,最多 30 个。"),
            S("VpcId", "专有网络ID。"),
            S("SearchKey", "按实例ID或描述的模糊搜索关键字。"),
            tags(),
        ] + paging(), **v),
        api("DescribeDBInstanceAttribute", "查询一个数据库实例的详细属性。", [db_instance()], **v),
        form_post("ModifyDBInstanceClass", "变更数据库实例的规格或存储空间。\n变配期间实例可能发生一次约 30 秒的闪断,请在业务低峰期操作。", [
            db_instance(),
            S("DBInstanceClass", "新的实例规格。"),
            I("DBInstanceStorage", "新的存储空间,单位 GB。"),
            S("EffectiveTime", "生效时间。取值:Immediate(默认)、MaintainTime。"),
            S("PayType", "付费类型。", 1),
        ], **v),
        form_post("ModifyDBInstanceDescription", "修改数据库实例的描述。", [
            db_instance(),
            S("DBInstanceDescription", "新的描述。", 1),
        ], **v),
        form_post("RestartDBInstance", "重启一个数据库实例。重启期间连接会中断。", [db_instance()], **v),
        form_post("DeleteDBInstance", "释放一个按量付费的数据库实例。\n释放后数据不可恢复;可先手动备份。", [
            db_instance(),
            S("ReleasedKeepPolicy", "释放后备份的保留策略。取值:None(默认)、Lastest、All。"),
        ], **v),
        api("DescribeDBInstanceNetInfo", "查询数据库实例的连接地址和端口。", [db_instance()], **v),
        form_post("AllocateInstancePublicConnection", "为数据库实例申请外网连接地址。", [
            db_instance(),
            S("ConnectionStringPrefix", "外网连接地址的前缀。", 1),
            S("Port", "外网端口。取值范围:1000~5999。", 1),
        ], **v),
        form_post("ModifySecurityIps", "修改数据库实例的IP白名单。", [
            db_instance(),
            S("SecurityIps", "IP白名单,多个IP之间用半角逗号(,)隔开。", 1),
            S("DBInstanceIPArrayName", "白名单分组名称。默认值:default。"),
            S("ModifyMode", "修改方式。取值:Cover(默认,覆盖)、Append、Delete。"),
        ], **v),
        api("DescribeDBInstanceIPArrayList", "查询数据库实例的IP白名单分组。", [db_instance()], **v),
        form_post("CreateDatabase", "在数据库实例中创建一个数据库。", [
            db_instance(),
            S("DBName", "数据库名称。以小写字母开头,由小写字母、数字和下划线组成,最长 64 个字符。", 1),
            S("CharacterSetName", "字符集,例如 utf8mb4、gbk、latin1。", 1),
            S("DBDescription", "数据库描述。"),
        ], **v),
        api("DescribeDatabases", "查询数据库实例中的数据库列表。", [
            db_instance(),
            S("DBName", "数据库名称。"),
            S("DBStatus", "数据库状态。取值:Creating、Running、Deleting。"),
        ] + paging(), **v),
        form_post("DeleteDatabase", "删除数据库实例中的一个数据库。", [
            db_instance(),
            S("DBName", "数据库名称。", 1),
        ], **v),
        form_post("CreateAccount", "在数据库实例中创建一个账号。", [
            db_instance(),
            S("AccountName", "账号名称。以小写字母开头,最长 32 个字符。", 1),
            S("AccountPassword", "账号密码。长度为 8~32 个字符,至少包含大写字母、小写字母、数字和特殊字符中的三种。\n特殊字符为 !@#$%^\u0026*()_+-=", 1),
            S("AccountType", "账号类型。取值:Normal(默认)、Super。"),
            S("AccountDescription", "账号描述。"),
        ], **v),
        api("DescribeAccounts", "查询数据库实例中的账号列表。", [
            db_instance(),
            S("AccountName", "账号名称。"),
        ] + paging(), **v),
        form_post("ResetAccountPassword", "重置数据库账号的密码。", [
            db_instance(),
            S("AccountName", "账号名称。", 1),
            S("AccountPassword", "新密码。", 1),
        ], **v),
        form_post("GrantAccountPrivilege", "为数据库账号授予数据库的访问权限。", [
            db_instance(),
            S("AccountName", "账号名称。", 1),
            S("DBName", "数据库名称,多个名称之间用半角逗号(,)隔开。", 1),
            S("AccountPrivilege", "权限类型,与 DBName 一一对应。取值:ReadWrite、ReadOnly、DDLOnly、DMLOnly。", 1),
        ], **v),
        form_post("RevokeAccountPrivilege", "撤销数据库账号对数据库的访问权限。", [
            db_instance(),
            S("AccountName", "账号名称。", 1),
            S("DBName", "数据库名称。", 1),
        ], **v),
        form_post("DeleteAccount", "删除数据库实例中的一个账号。", [
            db_instance(),
            S("AccountName", "账号名称。", 1),
        ], **v),
        form_post("CreateBackup", "为数据库实例创建一份备份。", [
            db_instance(),
            S("BackupMethod", "备份方式。取值:Logical、Physical(默认)、Snapshot。"),
            S("BackupType", "备份类型。取值:Auto、FullBackup(默认)。"),
            S("DBName", "要备份的数据库,多个名称之间用半角逗号(,)隔开。仅逻辑备份可用。"),
        ], **v),
        api("DescribeBackups", "查询数据库实例的备份列表。", [
            db_instance(),
            S("BackupId", "备份集ID。"),
            S("BackupStatus", "备份状态。取值:Success、Failed。"),
            S("StartTime", "查询开始时间,格式为 yyyy-MM-ddTHH:mmZ (UTC)。"),
            S("EndTime", "查询结束时间,须晚于开始时间。"),
        ] + paging(), **v),
        form_post("DeleteBackup", "删除数据库实例的一份备份。", [
            db_instance(),
            S("BackupId", "备份集ID,多个ID之间用半角逗号(,)隔开。", 1),
        ], **v),
        form_post("ModifyBackupPolicy", "修改数据库实例的自动备份策略。", [
            db_instance(),
            S("PreferredBackupTime", "备份时间段,格式为 HH:mmZ-HH:mmZ (UTC)。"),
            S("PreferredBackupPeriod", "备份周期,多个取值之间用半角逗号(,)隔开,例如 Monday,Wednesday。"),
            I("BackupRetentionPeriod", "备份保留天数。取值范围:7~730。"),
            B("EnableBackupLog", "是否开启日志备份。"),
        ], **v),
        json_post("CloneDBInstance", "使用备份集或时间点克隆出一个新的数据库实例。", [
            db_instance(),
            S("BackupId", "备份集ID。与 RestoreTime 二选一。"),
            S("RestoreTime", "恢复到的时间点,格式为 yyyy-MM-ddTHH:mm:ssZ (UTC)。"),
            S("DBInstanceClass", "新实例的规格。"),
            I("DBInstanceStorage", "新实例的存储空间。"),
            S("PayType", "新实例的付费类型。", 1),
            Arr("DatabaseNames", "只恢复这些数据库。", [
                S("SourceName", "源数据库名称。"),
                S("TargetName", "新实例中的数据库名称。"),
            ]),
        ], **v),
        api("DescribeSlowLogs", "查询数据库实例在一段时间内的慢日志统计。", [
            db_instance(),
            S("StartTime", "查询开始时间,格式为 yyyy-MM-ddZ。", 1),
            S("EndTime", "查询结束时间,格式为 yyyy-MM-ddZ。", 1),
            S("DBName", "数据库名称。"),
            S("SortKey", "排序依据。取值:TotalExecutionCounts、TotalQueryTimes、TotalLogicalReads。"),
        ] + paging(), **v),
        api("DescribeParameters", "查询数据库实例的参数设置。", [db_instance()], **v),
        form_post("ModifyParameter", "修改数据库实例的参数。\n部分参数修改后需要重启实例才能生效。", [
            db_instance(),
            S("Parameters", "参数及其取值,JSON 格式,例如 {\"max_connections\":\"2000\",\"wait_timeout\":\"600\"}。", 1),
            B("Forcerestart", "是否强制重启实例以使参数生效。默认值:false。"),
        ], **v),
    ]


IAM_VERSION = "2023-09-01"


def user_name(req=1):
    return S("UserName", "用户名称。长度为 1~64 个字符,可包含英文字母、数字、点号(.)、下划线(_)、短划线(-)和 @。", req)


def iam_apis():
    v = {"version": IAM_VERSION}
    policy_type = S("PolicyType", "策略类型。取值:\n- System:系统策略\n- Custom:自定义策略", 1)
    return [
        form_post("CreateUser", "创建一个用户。", [
            user_name(),
            S("DisplayName", "用户的显示名称。"),
            S("MobilePhone", "手机号码,格式为 \u003c国际区号\u003e-\u003c号码\u003e,例如 86-18600008888。"),
            S("Email", "电子邮箱。"),
            S("Comments", "备注,最多 128 个字符。"),
        ], **v),
        api("GetUser", "查询一个用户的详细信息。", [user_name()], **v),
        api("ListUsers", "列举账号下的用户。", token_paging(), **v),
        form_post("UpdateUser", "修改用户的名称、显示名称、手机号码和邮箱。", [
            user_name(),
            S("NewUserName", "新的用户名称。"),
            S("NewDisplayName", "新的显示名称。"),
            S("NewMobilePhone", "新的手机号码。"),
            S("NewEmail", "新的电子邮箱。"),
        ], **v),
        form_post("DeleteUser", "删除一个用户。\n删除前请先解除用户的全部授权,并删除其访问密钥。", [user_name()], **v),
        form_post("CreateLoginProfile", "为用户开启控制台登录。", [
            user_name(),
            S("Password", "登录密码,须符合密码强度策略。", 1),
            B("PasswordResetRequired", "下次登录时是否必须重置密码。默认值:false。"),
            B("MFABindRequired", "下次登录时是否必须绑定多因素认证设备。默认值:false。"),
        ], **v),
        form_post("DeleteLoginProfile", "关闭用户的控制台登录。", [user_name()], **v),
        form_post("CreateAccessKey", "为用户创建一对访问密钥(AccessKey)。\n每个用户最多 2 对;AccessKeySecret 只在创建时返回。", [user_name(0)], **v),
        api("ListAccessKeys", "列举用户的访问密钥。", [user_name(0)], **v),
        form_post("UpdateAccessKey", "启用或禁用用户的一对访问密钥。", [
            user_name(0),
            S("UserAccessKeyId", "访问密钥ID。", 1),
            S("Status", "访问密钥状态。取值:Active、Inactive。", 1),
        ], **v),
        form_post("DeleteAccessKey", "删除用户的一对访问密钥。", [
            user_name(0),
            S("UserAccessKeyId", "访问密钥ID。", 1),
        ], **v),
        api("GetAccessKeyLastUsed", "查询一对访问密钥的最后使用时间。", [
            user_name(0),
            S("UserAccessKeyId", "访问密钥ID。", 1),
        ], **v),
        form_post("CreateGroup", "创建一个用户组。", [
            S("GroupName", "用户组名称。", 1),
            S("Comments", "备注。"),
        ], **v),
        api("ListGroups", "列举账号下的用户组。", token_paging(), **v),
        form_post("DeleteGroup", "删除一个用户组。", [S("GroupName", "用户组名称。", 1)], **v),
        form_post("AddUserToGroup", "将用户加入一个用户组。", [
            user_name(),
            S("GroupName", "用户组名称。", 1),
        ], **v),
        form_post("RemoveUserFromGroup", "将用户移出一个用户组。", [
            user_name(),
            S("GroupName", "用户组名称。", 1),
        ], **v),
        api("ListGroupsForUser", "列举用户所属的用户组。", [user_name()], **v),
        form_post("CreateRole", "创建一个角色。\n角色的信任策略决定了哪些身份可以扮演该角色。", [
            S("RoleName", "角色名称。长度为 1~64 个字符。", 1),
            S("AssumeRolePolicyDocument", "信任策略的内容,JSON 格式,例如\n{\"Statement\":[{\"Action\":\"sts:AssumeRole\",\"Effect\":\"Allow\",\"Principal\":{\"Service\":[\"gux.quenbry.example\"]}}],\"Version\":\"1\"}", 1),
            S("Description", "角色描述。"),
            I("MaxSessionDuration", "角色会话的最大有效期,单位秒。取值范围:3600~43200。默认值:3600。"),
        ], **v),
        api("GetRole", "查询一个角色的详细信息,包括信任策略。", [S("RoleName", "角色名称。", 1)], **v),
        api("ListRoles", "列举账号下的角色。", token_paging(), **v),
        form_post("UpdateRole", "修改角色的信任策略和会话有效期。", [
            S("RoleName", "角色名称。", 1),
            S("NewAssumeRolePolicyDocument", "新的信任策略内容。"),
            I("NewMaxSessionDuration", "新的会话最大有效期,单位秒。"),
        ], **v),
        form_post("DeleteRole", "删除一个角色。删除前请先解除该角色的全部授权。", [S("RoleName", "角色名称。", 1)], **v),
        form_post("CreatePolicy", "创建一条自定义权限策略。", [
            S("PolicyName", "策略名称。长度为 1~128 个字符。", 1),
            S("PolicyDocument", "策略内容,JSON 格式,最多 6144 个字符。", 1),
            S("Description", "策略描述。"),
        ], **v),
        api("GetPolicy", "查询一条权限策略的详细信息。", [
            S("PolicyName", "策略名称。", 1),
            policy_type,
        ], **v),
        api("ListPolicies", "列举权限策略。", [
            S("PolicyType", "策略类型。取值:System、Custom。不填时列举全部。"),
        ] + token_paging(), **v),
        form_post("CreatePolicyVersion", "为一条自定义权限策略创建新版本。\n每条策略最多保留 5 个版本。", [
            S("PolicyName", "策略名称。", 1),
            S("PolicyDocument", "新版本的策略内容。", 1),
            B("SetAsDefault", "是否设为默认版本。默认值:false。"),
            S("RotateStrategy", "版本数量已达上限时的轮转策略。取值:None(默认)、DeleteOldestNonDefaultVersionWhenLimitExceeded。"),
        ], **v),
        form_post("DeletePolicy", "删除一条自定义权限策略。", [S("PolicyName", "策略名称。", 1)], **v),
        form_post("AttachPolicyToUser", "为用户添加权限。", [
            policy_type,
            S("PolicyName", "策略名称。", 1),
            user_name(),
        ], **v),
        form_post("DetachPolicyFromUser", "移除用户的权限。", [
            policy_type,
            S("PolicyName", "策略名称。", 1),
            user_name(),
        ], **v),
        form_post("AttachPolicyToRole", "为角色添加权限。", [
            policy_type,
            S("PolicyName", "策略名称。", 1),
            S("RoleName", "角色名称。", 1),
        ], **v),
        form_post("DetachPolicyFromRole", "移除角色的权限。", [
            policy_type,
            S("PolicyName", "策略名称。", 1),
            S("RoleName", "角色名称。", 1),
        ], **v),
        api("ListPoliciesForUser", "列举用户的权限策略。", [user_name()], **v),
        api("ListEntitiesForPolicy", "列举引用了一条权限策略的用户、用户组和角色。", [
            policy_type,
            S("PolicyName", "策略名称。", 1),
        ], **v),
        json_post("SetPasswordPolicy", "设置用户的密码强度策略。", [
            I("MinimumPasswordLength", "密码最小长度。取值范围:8~32。默认值:8。"),
            B("RequireLowercaseCharacters", "是否必须包含小写字母。"),
            B("RequireUppercaseCharacters", "是否必须包含大写字母。"),
            B("RequireNumbers", "是否必须包含数字。"),
            B("RequireSymbols", "是否必须包含特殊字符。"),
            I("MaxPasswordAge", "密码有效期,单位天。取值范围:0~1095,0 表示永不过期。"),
            I("PasswordReusePrevention", "禁止使用的历史密码个数。取值范围:0~24。"),
            I("MaxLoginAttemps", "1 小时内允许的密码错误次数。取值范围:0~32。"),
        ], **v),
        get("GetPasswordPolicy", "查询用户的密码强度策略。", None, **v),
        get("GetAccountSummary", "查询账号下用户、用户组、角色和策略的数量及其上限。", None, **v),
        api("GetCallerIdentity", "查询当前调用者的身份信息,包括账号ID、身份类型和身份ARN。", None, **v),
    ]


MON_VERSION = "2024-02-28"


def mon_apis():
    v = {"version": MON_VERSION}
    v1 = {"version": "V1", "path": "/v1.0"}
    dims = S("Dimensions", "监控维度,JSON 格式,例如 [{\"instanceId\":\"i-001\"}]。\n多组维度为数组形式,一次最多 50 组。")
    return [
        get("DescribeNamespaces", "查询全部云产品的监控命名空间。", None, **v),
        api("DescribeMetricMetaList", "查询云产品可用的监控项及其说明。", [
            S("Namespace", "云产品的命名空间,例如 quenbry_gux、quenbry_rds。"),
            S("MetricName", "监控项名称。"),
            S("Labels", "过滤标签,JSON 格式。"),
        ] + paging(), **v),
        api("DescribeMetricList", "查询一段时间内某个监控项的监控数据。\n单次最多返回 1440 个数据点;数据量较大时请使用 NextToken 翻页。", [
            S("Namespace", "云产品的命名空间。", 1),
            S("MetricName", "监控项名称。", 1),
            S("Period", "统计周期,单位秒。取值:60、300、900。"),
            S("StartTime", "开始时间,格式为 yyyy-MM-dd HH:mm:ss 或毫秒时间戳。"),
            S("EndTime", "结束时间。须晚于开始时间,且时间跨度 \u003c= 31 天。"),
            dims,
            S("NextToken", "分页游标。"),
            I("Length", "每页的数据点个数。默认值:1000。"),
        ], **v),
        api("DescribeMetricLast", "查询某个监控项的最新监控数据。", [
            S("Namespace", "云产品的命名空间。", 1),
            S("MetricName", "监控项名称。", 1),
            dims,
            S("Period", "统计周期,单位秒。"),
        ], **v),
        api("DescribeMetricTop", "按监控项排序,查询取值最高的若干监控对象。", [
            S("Namespace", "云产品的命名空间。", 1),
            S("MetricName", "监控项名称。", 1),
            S("Orderby", "排序字段,例如 Average、Maximum。", 1),
            S("OrderDesc", "排序方式。取值:True(默认,降序)、False。"),
            I("Length", "返回的对象个数。默认值:10。"),
            S("StartTime", "开始时间。"),
            S("EndTime", "结束时间。"),
        ], **v),
        json_post("PutCustomMetric", "上报自定义监控数据。\n每次最多上报 100 条,单条数据的维度组合最多 10 个。", [
            Arr("MetricList", "监控数据列表。", [
                S("MetricName", "监控项名称。"),
                S("GroupId", "应用分组ID。"),
                Obj("Dimensions", "维度,键值对形式。", [
                    S("Key", "维度名。"),
                    S("Value", "维度值。"),
                ]),
                S("Time", "数据的时间,毫秒时间戳。"),
                I("Type", "数据类型。取值:0(原始值)、1(聚合值)。"),
                Obj("Values", "数据值,键值对形式。", [
                    F("value", "原始值。"),
                    F("Sum", "聚合周期内的求和。"),
                    F("SampleCount", "聚合周期内的样本数。"),
                ]),
            ], 1),
        ], **v),
        json_post("PutAlarmRule", "创建或修改一条报警规则。\n报警条件满足连续次数后触发,通知发送给报警联系人组。", [
            S("RuleId", "报警规则ID。不存在时创建,存在时修改。", 1),
            S("RuleName", "报警规则名称。", 1),
            S("Namespace", "云产品的命名空间。", 1),
            S("MetricName", "监控项名称。", 1),
            S("Resources", "监控的资源,JSON 数组格式,例如 [{\"instanceId\":\"i-001\"}]。", 1),
            S("ContactGroups", "报警联系人组,多个组之间用半角逗号(,)隔开。", 1),
            I("Interval", "检测周期,单位秒。默认与监控项的上报周期相同。"),
            Obj("Escalations", "报警的分级条件。", [
                Obj("Critical", "严重级别的条件。", [
                    S("Statistics", "统计方法,例如 Average、Maximum、Minimum。"),
                    S("ComparisonOperator", "比较运算符。取值:GreaterThanOrEqualToThreshold(\u003e=)、GreaterThanThreshold(\u003e)、LessThanOrEqualToThreshold(\u003c=)、LessThanThreshold(\u003c)。"),
                    S("Threshold", "报警阈值。"),
                    I("Times", "连续满足条件的次数。"),
                ]),
                Obj("Warn", "警告级别的条件。", [
                    S("Statistics", "统计方法。"),
                    S("ComparisonOperator", "比较运算符。"),
                    S("Threshold", "报警阈值。"),
                    I("Times", "连续满足条件的次数。"),
                ]),
            ]),
            S("EffectiveInterval", "报警生效的时间段,例如 00:00-23:59。"),
            I("SilenceTime", "通道沉默周期,单位秒。默认值:86400。"),
            S("Webhook", "报警发生时回调的地址,须能以 POST 方式访问。"),
        ], **v),
        api("DescribeAlarmRuleList", "查询报警规则列表。", [
            S("Namespace", "云产品的命名空间。"),
            S("RuleName", "报警规则名称,支持模糊搜索。"),
            S("RuleIds", "报警规则ID,多个ID之间用半角逗号(,)隔开。"),
            S("AlertState", "报警状态。取值:OK、ALARM、INSUFFICIENT_DATA。"),
            B("EnableState", "是否只查询已启用的规则。"),
        ] + paging(), **v),
        form_post("EnableAlarmRules", "启用一条或多条报警规则。", [
            Rep("Id", "报警规则ID列表。", req=1),
        ], **v),
        form_post("DisableAlarmRules", "禁用一条或多条报警规则。", [
            Rep("Id", "报警规则ID列表。", req=1),
        ], **v),
        form_post("DeleteAlarmRules", "删除一条或多条报警规则。", [
            Rep("Id", "报警规则ID列表。", req=1),
        ], **v),
        api("DescribeAlarmHistory", "查询报警历史。", [
            S("RuleId", "报警规则ID。"),
            S("Namespace", "云产品的命名空间。"),
            S("State", "报警状态。取值:ALARM、OK、INSUFFICIENT_DATA。"),
            S("StartTime", "开始时间,毫秒时间戳。"),
            S("EndTime", "结束时间,毫秒时间戳。"),
            B("Ascending", "是否按时间升序。默认值:false。"),
        ] + paging(), **v),
        form_post("PutContact", "创建或修改一个报警联系人。", [
            S("ContactName", "联系人名称。", 1),
            S("Describe", "联系人描述。", 1),
            S("Mail", "联系人的电子邮箱。"),
            S("Mobile", "联系人的手机号码。"),
            S("Lang", "通知语言。取值:zh-cn(默认)、en。"),
        ], **v1),
        api("DescribeContactList", "查询报警联系人列表。", [
            S("ContactName", "联系人名称。"),
            S("ChanelType", "通知方式。取值:Mail、SMS。"),
            S("ChanelValue", "通知方式的取值,例如邮箱地址。"),
        ] + paging(), **v1),
        form_post("DeleteContact", "删除一个报警联系人。", [S("ContactName", "联系人名称。", 1)], **v1),
        form_post("PutContactGroup", "创建或修改一个报警联系人组。", [
            S("ContactGroupName", "联系人组名称。", 1),
            S("Describe", "联系人组描述。"),
            Rep("ContactNames", "组内联系人名称列表。"),
            B("EnableSubscribed", "是否开启周报订阅。"),
        ], **v1),
        api("DescribeContactGroupList", "查询报警联系人组列表。", paging(), **v1),
        form_post("DeleteContactGroup", "删除一个报警联系人组。", [S("ContactGroupName", "联系人组名称。", 1)], **v1),
        get("DescribeMonitoringAgentStatuses", "查询一台或多台实例上监控插件的运行状态。", [
            S("InstanceIds", "实例ID,多个ID之间用半角逗号(,)隔开。", 1),
        ], **v),
        form_post("InstallMonitoringAgent", "在实例上安装监控插件。", [
            Rep("InstanceIds", "实例ID列表,最多 50 个。", req=1),
            B("Force", "是否覆盖已安装的插件。默认值:true。"),
        ], **v),
    ]


DNS_VERSION = "2023-06-30"


def zone(req=1):
    return S("ZoneName", "域名,例如 example.com。", req)


def dns_apis():
    v = {"version": DNS_VERSION}
    record_fields = [
        S("RR", "主机记录。例如解析 www.example.com 时填 www;解析 example.com 本身时填 @。", 1),
        S("Type", "记录类型。取值:A、AAAA、CNAME、MX、TXT、NS、SRV、CAA。", 1),
        S("Value", "记录值。", 1),
        I("TTL", "解析结果的缓存时间,单位秒。取值范围:60~86400。默认值:600。"),
        I("Priority", "MX 记录的优先级。取值范围:1~50,数值越小优先级越高。"),
        S("Line", "解析线路。默认值:default。"),
    ]
    return [
        form_post("AddZone", "添加一个域名到云解析。", [
            zone(),
            S("ResourceGroupId", "资源组ID。"),
        ], **v),
        api("DescribeZones", "查询账号下的域名列表。", [
            S("KeyWord", "域名关键字,按 %KeyWord% 模式搜索,不区分大小写。"),
            S("SearchMode", "搜索模式。取值:LIKE(默认,模糊)、EXACT(精确)。"),
            S("GroupId", "域名分组ID。"),
            tags(),
        ] + paging(), **v),
        api("DescribeZoneInfo", "查询一个域名的详细信息,包括 DNS 服务器和套餐版本。", [zone()], **v),
        form_post("DeleteZone", "删除一个域名及其全部解析记录。", [zone()], **v),
        api("DescribeZoneNs", "查询域名应配置的 DNS 服务器,以及当前是否已配置正确。", [zone()], **v),
        form_post("AddRecord", "为域名添加一条解析记录。", [zone()] + record_fields, **v),
        api("DescribeRecords", "查询一个域名的解析记录。", [
            zone(),
            S("RRKeyWord", "主机记录的关键字,模糊搜索。"),
            S("TypeKeyWord", "记录类型的关键字,精确搜索。"),
            S("ValueKeyWord", "记录值的关键字,模糊搜索。"),
            S("Line", "解析线路。"),
            S("Status", "记录状态。取值:Enable、Disable。"),
            S("OrderBy", "排序字段。取值:default、rr、type、value、ttl。"),
            S("Direction", "排序方向。取值:DESC(默认)、ASC。"),
        ] + paging(), **v),
        api("DescribeRecordInfo", "查询一条解析记录的详细信息。", [
            S("RecordId", "解析记录ID。", 1),
        ], **v),
        form_post("UpdateRecord", "修改一条解析记录。", [
            S("RecordId", "解析记录ID。", 1),
        ] + record_fields, **v),
        form_post("SetRecordStatus", "暂停或启用一条解析记录。", [
            S("RecordId", "解析记录ID。", 1),
            S("Status", "记录状态。取值:Enable、Disable。", 1),
        ], **v),
        form_post("DeleteRecord", "删除一条解析记录。", [
            S("RecordId", "解析记录ID。", 1),
        ], **v),
        json_post("BatchAddRecords", "为多个域名批量添加解析记录。\n单次最多 1000 条;提交后异步执行,可通过 DescribeBatchTask 查询结果。", [
            Arr("Zones", "域名及其记录。", [
                S("ZoneName", "域名。"),
                Arr("Records", "要添加的记录。", [
                    S("RR", "主机记录。"),
                    S("Type", "记录类型。"),
                    S("Value", "记录值。"),
                    I("TTL", "缓存时间,单位秒。"),
                    S("Line", "解析线路。"),
                ]),
            ], 1),
        ], **v),
        api("DescribeBatchTask", "查询批量操作任务的执行结果。", [
            I("TaskId", "任务ID。", 1),
        ], **v),
        get("DescribeSupportLines", "查询云解析支持的全部解析线路。", None, **v),
        api("DescribeZoneStatistics", "查询一个域名在一段时间内的解析请求量。", [
            zone(),
            S("StartDate", "开始日期,格式为 YYYY-MM-DD。", 1),
            S("EndDate", "结束日期,格式为 YYYY-MM-DD。默认为当天。"),
        ], **v),
    ]


QKE_VERSION = "2024-04-30"


def cluster(req=1):
    return S("ClusterId", "集群ID。", req)


def node_pool_fields():
    return [
        S("Name", "节点池名称。"),
        Obj("ScalingGroup", "节点池的伸缩组配置。", [
            S("SubnetIds", "节点所在的子网ID,多个ID之间用半角逗号(,)隔开。"),
            Arr("InstanceTypes", "节点的实例规格列表,按顺序优先选择。"),
            I("DesiredSize", "期望节点数。"),
            Obj("SystemDisk", "节点系统盘。", [
                S("Category", "云盘种类。"),
                I("Size", "容量,单位 GiB。"),
            ]),
            Arr("DataDisks", "节点数据盘。", [
                S("Category", "云盘种类。"),
                I("Size", "容量,单位 GiB。"),
                B("Encrypted", "是否加密。"),
            ]),
            S("KeyPair", "登录节点使用的密钥对。"),
        ]),
        Obj("AutoScaling", "节点池的自动伸缩配置。", [
            B("Enable", "是否开启自动伸缩。"),
            I("MinInstances", "最小节点数。"),
            I("MaxInstances", "最大节点数。"),
            Arr("Policies", "伸缩策略。", [
                S("Metric", "触发伸缩的指标,例如 cpu、memory。"),
                F("TargetValue", "指标的目标值,单位百分比。"),
                Obj("Cooldown", "冷却配置。", [
                    I("ScaleUpSeconds", "扩容后的冷却时间,单位秒。"),
                    I("ScaleDownSeconds", "缩容后的冷却时间,单位秒。"),
                ]),
            ]),
        ]),
        Arr("Labels", "节点标签。", [
            S("Key", "标签键。"),
            S("Value", "标签值。"),
        ]),
        Arr("Taints", "节点污点。", [
            S("Key", "污点键。"),
            S("Value", "污点值。"),
            S("Effect", "污点效果。取值:NoSchedule、PreferNoSchedule、NoExecute。"),
        ]),
    ]


def qke_apis():
    v = {"version": QKE_VERSION}
    v1 = {"version": "v1", "path": "/api/v1"}
    return [
        json_post("CreateCluster", "创建一个托管 Kubernetes 集群。\n可同时创建节点池;集群创建约需 10 分钟,可通过 DescribeClusterDetail 查看进度。", [
            region(),
            S("Name", "集群名称。长度为 1~63 个字符。", 1),
            S("KubernetesVersion", "Kubernetes 版本,例如 1.30.1-qke.1。不填时使用最新版本。"),
            S("VpcId", "集群所在的专有网络ID。", 1),
            Arr("SubnetIds", "控制面使用的子网ID列表。", req=1),
            S("ContainerCidr", "Pod 网段,不能与 VPC 网段重叠。"),
            S("ServiceCidr", "Service 网段,不能与 VPC 网段和 Pod 网段重叠。"),
            B("EndpointPublicAccess", "是否开放 API Server 的公网访问。默认值:false。"),
            Arr("NodePools", "同时创建的节点池。", node_pool_fields()),
            Arr("Addons", "同时安装的组件。", [
                S("Name", "组件名称。"),
                S("Version", "组件版本。"),
                U("Config", "组件的自定义配置,JSON 文本。"),
            ]),
            Arr("Tags", "集群标签。", [
                S("Key", "标签键。"),
                S("Value", "标签值。"),
            ]),
            B("DeletionProtection", "是否开启删除保护。默认值:false。"),
        ], **v),
        api("DescribeClusters", "查询集群列表。", [
            region(),
            S("Name", "集群名称,支持模糊搜索。"),
            S("ClusterType", "集群类型。取值:Managed、Dedicated、Serverless。"),
            filters(),
        ] + paging(), **v),
        api("DescribeClusterDetail", "查询一个集群的详细信息。", [cluster()], **v),
        form_post("ModifyCluster", "修改集群的名称、删除保护和维护窗口。", [
            cluster(),
            S("Name", "新的集群名称。"),
            B("DeletionProtection", "是否开启删除保护。"),
            Obj("MaintenanceWindow", "维护窗口。", [
                B("Enable", "是否开启维护窗口。"),
                S("WeeklyPeriod", "每周的维护日,例如 Monday,Thursday。"),
                S("StartTime", "维护开始时间,格式为 HH:mm。"),
                S("Duration", "维护时长,例如 3h。"),
            ]),
        ], **v),
        form_post("DeleteCluster", "删除一个集群。\n默认同时释放集群创建的负载均衡和节点;可通过 RetainResources 保留部分资源。", [
            cluster(),
            Rep("RetainResources", "要保留的资源ID列表。"),
            B("DeleteOptions", "是否同时删除集群中的持久化存储卷。默认值:false。"),
        ], **v),
        get("DescribeKubernetesVersions", "查询可以创建的 Kubernetes 版本。", None, **v),
        form_post("UpgradeCluster", "升级集群控制面的 Kubernetes 版本。\n只能升级到相邻的次版本,升级期间不影响业务运行。", [
            cluster(),
            S("NextVersion", "目标版本。", 1),
        ], **v),
        api("DescribeClusterKubeconfig", "获取访问集群的 kubeconfig 文件内容。", [
            cluster(),
            B("PrivateIpAddress", "是否返回内网访问的 kubeconfig。默认值:false。"),
            I("TemporaryDurationMinutes", "临时 kubeconfig 的有效期,单位分钟。取值范围:15~4320。"),
        ], **v),
        json_post("CreateNodePool", "为集群创建一个节点池。", [cluster()] + node_pool_fields(), **v),
        api("DescribeNodePools", "查询集群的节点池列表。", [
            cluster(),
            S("NodePoolName", "节点池名称。"),
        ], **v),
        api("DescribeNodePoolDetail", "查询一个节点池的详细信息。", [
            cluster(),
            S("NodePoolId", "节点池ID。", 1),
        ], **v),
        json_post("ModifyNodePool", "修改节点池的配置。", [
            cluster(),
            S("NodePoolId", "节点池ID。", 1),
        ] + node_pool_fields(), **v),
        form_post("ScaleNodePool", "扩容节点池,增加若干节点。", [
            cluster(),
            S("NodePoolId", "节点池ID。", 1),
            I("Count", "增加的节点数。取值范围:1~500。", 1),
        ], **v),
        form_post("DeleteNodePool", "删除一个节点池及其全部节点。", [
            cluster(),
            S("NodePoolId", "节点池ID。", 1),
            B("Force", "是否强制删除(节点上仍有 Pod 时)。默认值:false。"),
        ], **v),
        api("DescribeClusterNodes", "查询集群中的节点。", [
            cluster(),
            S("NodePoolId", "节点池ID。"),
            S("State", "节点状态。取值:all(默认)、running、removing、initial、failed。"),
            S("InstanceIds", "节点的实例ID,多个ID之间用半角逗号(,)隔开。"),
        ] + paging(), **v),
        form_post("RemoveClusterNodes", "从集群中移除节点。\n移除前会先排空节点上的 Pod。", [
            cluster(),
            Rep("Nodes", "要移除的节点名称列表。", req=1),
            B("DrainNode", "是否排空节点上的 Pod。默认值:true。"),
            B("ReleaseNode", "是否同时释放节点的实例。默认值:false。"),
        ], **v),
        api("DescribeAddons", "查询可安装的集群组件及其版本。", [
            region(),
            S("ClusterType", "集群类型。"),
            S("ClusterVersion", "集群版本。"),
        ], **v1),
        api("DescribeClusterAddons", "查询集群已安装的组件。", [cluster()], **v1),
        json_post("InstallClusterAddons", "为集群安装一个或多个组件。", [
            cluster(),
            Arr("Addons", "要安装的组件。", [
                S("Name", "组件名称。"),
                S("Version", "组件版本。"),
                U("Config", "组件的自定义配置,JSON 文本。"),
            ], 1),
        ], **v1),
        form_post("UninstallClusterAddons", "卸载集群中的一个或多个组件。", [
            cluster(),
            Rep("AddonNames", "组件名称列表。", req=1),
        ], **v1),
        get("DescribeUserQuota", "查询当前账号的集群和节点配额。", None, content_type="form/x-www-form-urlencode", **v1),
    ]



SLB_VERSION = "2024-05-20"


def load_balancer(req=1):
    return S("LoadBalancerId", "负载均衡实例ID。", req)


def slb_apis():
    v = {"version": SLB_VERSION}
    return [
        form_post("CreateLoadBalancer", "创建一个负载均衡实例。", [
            region(),
            S("VpcId", "实例所属的专有网络ID。", 1),
            S("SubnetId", "实例所属的子网ID。", 1),
            S("LoadBalancerName", "实例名称。"),
            S("AddressType", "网络类型。取值:internet(公网)、intranet(私网,默认)。"),
            S("LoadBalancerClass", "实例规格,例如 slb.s1.small、slb.s2.medium。"),
            S("InternetChargeType", "公网实例的计费方式。取值:paybytraffic(默认)、paybybandwidth。"),
            I("Bandwidth", "按带宽计费时的带宽峰值,单位 Mbit/s。"),
            B("DeleteProtection", "是否开启删除保护。默认值:false。"),
            tags(),
            client_token(),
        ], **v),
        api("DescribeLoadBalancers", "查询负载均衡实例列表。", [
            region(),
            S("LoadBalancerId", "实例ID,多个ID之间用半角逗号(,)隔开,最多 10 个。"),
            S("LoadBalancerName", "实例名称。"),
            S("AddressType", "网络类型。"),
            S("Address", "实例的服务地址。"),
            S("VpcId", "专有网络ID。"),
            Filt("LoadBalancerStatus", "实例状态列表。取值:inactive、active、locked。"),
            tags(),
        ] + paging(), **v),
        api("DescribeLoadBalancerAttribute", "查询一个负载均衡实例的详细信息,包括监听和后端服务器。", [
            region(),
            load_balancer(),
        ], **v),
        form_post("SetLoadBalancerName", "修改负载均衡实例的名称。", [
            region(),
            load_balancer(),
            S("LoadBalancerName", "新的实例名称。", 1),
        ], **v),
        form_post("DeleteLoadBalancer", "释放一个按量付费的负载均衡实例。\n开启删除保护的实例需先关闭删除保护。", [
            region(),
            load_balancer(),
        ], **v),
        form_post("CreateListener", "为负载均衡实例添加一个监听。", [
            region(),
            load_balancer(),
            S("ListenerProtocol", "监听协议。取值:TCP、UDP、HTTP、HTTPS。", 1),
            I("ListenerPort", "监听端口。取值范围:1~65535。", 1),
            I("BackendServerPort", "后端服务器端口。取值范围:1~65535。"),
            S("Scheduler", "调度算法。取值:wrr(默认,加权轮询)、wlc(加权最小连接数)、rr(轮询)、sch(源地址哈希)。"),
            S("ServerCertificateId", "HTTPS 监听使用的服务器证书ID。"),
            Obj("HealthCheck", "健康检查配置。", [
                B("Enable", "是否开启健康检查。默认值:true。"),
                S("Domain", "HTTP 健康检查的域名。"),
                S("URI", "HTTP 健康检查的路径,以 / 开头,例如 /health?probe=1&full=0。"),
                I("Interval", "检查间隔,单位秒。取值范围:1~50。"),
                I("HealthyThreshold", "连续成功多少次后判定为健康。取值范围:2~10。"),
                I("UnhealthyThreshold", "连续失败多少次后判定为不健康。取值范围:2~10。"),
                S("HttpCode", "判定为健康的 HTTP 状态码,多个状态码之间用半角逗号(,)隔开,\n例如 http_2xx,http_3xx。"),
            ]),
            I("Bandwidth", "监听的带宽峰值,单位 Mbit/s。-1 表示不限制。"),
        ], **v),
        api("DescribeListeners", "查询负载均衡实例的监听列表。", [
            region(),
            Filt("LoadBalancerId", "负载均衡实例ID列表,最多 10 个。", req=1),
            S("ListenerProtocol", "监听协议。"),
        ] + token_paging(), **v),
        form_post("StartListener", "启动一个监听。", [
            region(), load_balancer(),
            I("ListenerPort", "监听端口。", 1),
            S("ListenerProtocol", "监听协议。多个监听使用同一端口时必填。"),
        ], **v),
        form_post("StopListener", "停止一个监听。停止后该监听不再转发流量。", [
            region(), load_balancer(),
            I("ListenerPort", "监听端口。", 1),
            S("ListenerProtocol", "监听协议。"),
        ], **v),
        form_post("DeleteListener", "删除一个监听。", [
            region(), load_balancer(),
            I("ListenerPort", "监听端口。", 1),
            S("ListenerProtocol", "监听协议。"),
        ], **v),
        form_post("AddBackendServers", "为负载均衡实例添加后端服务器。\n一次最多添加 20 台;权重为 0 的服务器不会收到新的请求。", [
            region(), load_balancer(),
            Rep("BackendServers", "后端服务器列表。", [
                S("ServerId", "后端服务器的实例ID。"),
                I("Weight", "后端服务器的权重。取值范围:0~100。默认值:100。"),
                S("Type", "后端服务器类型。取值:gux(默认)、eni。"),
                I("Port", "后端服务器的端口。"),
                S("Description", "后端服务器的描述。"),
            ], 1),
        ], **v),
        form_post("RemoveBackendServers", "从负载均衡实例中移除后端服务器。", [
            region(), load_balancer(),
            Rep("ServerId", "后端服务器的实例ID列表。", req=1),
        ], **v),
        api("DescribeHealthStatus", "查询后端服务器的健康状态。", [
            region(), load_balancer(),
            I("ListenerPort", "监听端口。不填时查询全部监听。"),
        ], **v),
        form_post("UploadServerCertificate", "上传一份服务器证书。", [
            region(),
            S("ServerCertificate", "证书内容,PEM 格式,以 -----BEGIN CERTIFICATE----- 开头。", 1),
            S("PrivateKey", "证书私钥,PEM 格式。", 1),
            S("ServerCertificateName", "证书名称。"),
        ], **v),
        api("DescribeServerCertificates", "查询服务器证书列表。", [
            region(),
            S("ServerCertificateId", "证书ID。"),
        ], **v),
        form_post("DeleteServerCertificate", "删除一份服务器证书。正在被监听使用的证书不能删除。", [
            region(),
            S("ServerCertificateId", "证书ID。", 1),
        ], **v),
    ]


STS_VERSION = "2024-05-20"


def sts_apis():
    v = {"version": STS_VERSION}
    return [
        api("AssumeRole", "扮演一个角色,获得它的临时身份凭证(AccessKeyId、AccessKeySecret、SecurityToken)。\n"
            "凭证在 Expiration 时失效。", [
                S("RoleArn", "要扮演的角色的 ARN,例如 qrn:iam::1234567890:role/deployer。", 1),
                S("RoleSessionName", "角色会话名称,用来区分同一角色的不同使用者。", 1),
                I("DurationSeconds", "凭证的有效秒数。取值范围:900~43200。默认值:3600。"),
                S("Policy", "为凭证再加限制的权限策略,JSON 格式。"),
            ], **v),
        get("GetCallerIdentity", "查询当前调用者的身份。", None, **v),
    ]


PRODUCTS = [
    ("gux", "云服务器", gux_apis()),
    ("vpc", "专有网络", vpc_apis()),
    ("qos", "对象存储", qos_apis()),
    ("rds", "云数据库 RDS", rds_apis()),
    ("iam", "访问控制", iam_apis()),
    ("mon", "云监控", mon_apis()),
    ("dns", "云解析 DNS", dns_apis()),
    ("qke", "容器服务 Kubernetes 版", qke_apis()),
    ("slb", "负载均衡", slb_apis()),
    ("sts", "安全令牌", sts_apis()),
]


# How each list API pages: its style and the reply members of its lists,
# written into its catalogue file as "paging". Every API that takes a paging
# parameter has a row.
PAGING_STYLE_PARAMETERS = ("PageNumber", "NextToken", "Marker", "ContinuationToken", "KeyMarker")

PAGED_LISTS = {
    ("gux", "DescribeInstances"): ("PageNumber", ["Instances"]),
    ("gux", "DescribeInstanceStatus"): ("PageNumber", ["InstanceStatuses"]),
    ("gux", "DescribeInstanceTypes"): ("NextToken", ["InstanceTypes"]),
    ("gux", "DescribeInstanceHistoryEvents"): ("PageNumber", ["Events"]),
    ("gux", "DescribeImages"): ("PageNumber", ["Images"]),
    ("gux", "DescribeDisks"): ("PageNumber", ["Disks"]),
    ("gux", "DescribeSnapshots"): ("PageNumber", ["Snapshots"]),
    ("gux", "DescribeKeyPairs"): ("PageNumber", ["KeyPairs"]),
    ("gux", "DescribeLaunchTemplates"): ("PageNumber", ["LaunchTemplates"]),
    ("gux", "DescribeTasks"): ("PageNumber", ["Tasks"]),
    ("vpc", "DescribeVpcs"): ("PageNumber", ["Vpcs"]),
    ("vpc", "DescribeSubnets"): ("PageNumber", ["Subnets"]),
    ("vpc", "DescribeSecurityGroups"): ("PageNumber", ["SecurityGroups"]),
    ("vpc", "DescribeEipAddresses"): ("PageNumber", ["EipAddresses"]),
    ("vpc", "DescribeRouteTables"): ("PageNumber", ["RouteTables"]),
    ("vpc", "DescribeNatGateways"): ("PageNumber", ["NatGateways"]),
    ("qos", "ListBuckets"): ("Marker", ["Buckets.Bucket"]),
    ("qos", "ListObjects"): ("ContinuationToken", ["Contents", "CommonPrefixes"]),
    ("qos", "ListObjectVersions"): ("KeyMarker", ["Versions", "DeleteMarkers"]),
    ("qos", "ListMultipartUploads"): ("UploadIdMarker", ["Uploads"]),
    ("rds", "DescribeDBInstances"): ("PageNumber", ["Items.DBInstance"]),
    ("rds", "DescribeDatabases"): ("PageNumber", ["Databases.Database"]),
    ("rds", "DescribeAccounts"): ("PageNumber", ["Accounts.DBInstanceAccount"]),
    ("rds", "DescribeBackups"): ("PageNumber", ["Items.Backup"]),
    ("rds", "DescribeSlowLogs"): ("PageNumber", ["Items.SQLSlowLog"]),
    ("iam", "ListUsers"): ("NextToken", ["Users"]),
    ("iam", "ListGroups"): ("NextToken", ["Groups"]),
    ("iam", "ListRoles"): ("NextToken", ["Roles"]),
    ("iam", "ListPolicies"): ("NextToken", ["Policies"]),
    ("mon", "DescribeMetricMetaList"): ("PageNumber", ["Resources"]),
    ("mon", "DescribeMetricList"): ("NextToken", ["Datapoints"]),
    ("mon", "DescribeAlarmRuleList"): ("PageNumber", ["Alarms"]),
    ("mon", "DescribeAlarmHistory"): ("PageNumber", ["AlarmHistoryList"]),
    ("mon", "DescribeContactList"): ("PageNumber", ["Contacts"]),
    ("mon", "DescribeContactGroupList"): ("PageNumber", ["ContactGroups"]),
    ("dns", "DescribeZones"): ("PageNumber", ["Zones"]),
    ("dns", "DescribeRecords"): ("PageNumber", ["Records"]),
    ("qke", "DescribeClusters"): ("PageNumber", ["Clusters"]),
    ("qke", "DescribeClusterNodes"): ("PageNumber", ["Nodes"]),
    ("slb", "DescribeLoadBalancers"): ("PageNumber", ["LoadBalancers"]),
    ("slb", "DescribeListeners"): ("NextToken", ["Listeners"]),
}
