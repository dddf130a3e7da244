import QtQuick
import QtQuick.Layouts
import Kestrel

// Every shared control once, for looking at them.
Rectangle {
    color: Theme.pageBackground
    Flow {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 18
        BrandMark { size: 52 }
        BrandMark { size: 28 }
        UserAvatar { diameter: 40; member: true }
        UserAvatar { diameter: 40; member: false }
        FlagBadge { lineId: "hk-1" }
        FlagBadge { lineId: "us-1" }
        FlagBadge { lineId: "jp-1" }
        FlagBadge { lineId: "auto" }
        FlagBadge { lineId: "hk-1"; size: 60 }
        SignalBars { lit: 3 }
        SignalBars { lit: 2 }
        SignalBars { lit: 1; litColor: Theme.error }
        Radio { selected: true }
        Radio { selected: false }
        Spinner {}
        NavItem { width: 220; icon: "house"; label: "首页"; selected: true }
        NavItem { width: 220; icon: "server"; label: "切换线路" }
        SideAccountCard { width: 226; firstLine: "de****@kestrel.test"; secondLine: "有效期至 2027-01-30"; thirdLine: "月度会员 · 剩余 30 天"; member: true }
        GradButton { width: 220; label: "登录"; icon: "flame" }
        GradButton { width: 220; label: "登录"; loading: true }
        GhostButton { width: 220; label: "退出登录"; icon: "logout" }
        LineTile { width: 560; lineId: "hk-1"; name: "香港 01"; latency: 42; throughput: 23.4; selected: true }
        LineTile { width: 560; lineId: "us-1"; name: "美国 01"; latency: 120.5 }
        LineTile { width: 560; lineId: "jp-1"; name: "日本 01"; unreachable: true; locked: true }
        LineTile { width: 560; lineId: "sg-1"; name: "新加坡 01"; subtitle: "低延迟 · 游戏专线"; connecting: true }
        SectionLabel { width: 560; title: "常用线路"; rightText: "共 6 条" }
        SoftCard { width: 560; InfoTile { width: parent.width; icon: "gift"; title: "邀请好友"; subtitle: "每邀请一位得 3 天" } }
        PageHeader { width: 560; title: "切换线路"; canGoBack: true }
        Icon { glyph: "rocket"; size: 24 }
        Repeater {
            model: ["person","star","globe","lock","chevron-right","chevron-down","back","copy","logout","house","server","bag","gift-card","megaphone","gear","at","verified","gift","error","bolt","shield","power","flame","tune","refresh"]
            Icon { required property string modelData; glyph: modelData; size: 24; color: Theme.primary }
        }
    }
}
