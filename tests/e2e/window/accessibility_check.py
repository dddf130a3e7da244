#!/usr/bin/python3
"""The real window as assistive technology sees it: under Xvfb, in a D-Bus session of its own
with the accessibility bus, the program (started by the Linux launcher) is signed in through
the accessibility tree alone (fields found by their names and typed into, the button pressed
through its action), and on each page every button shown must have an accessible name; the
ones the road needs have their Chinese names; the send-code button reads disabled while it
counts down, and the lines page's tree lists its headings and lines in the order they stand on
screen; then it connects, picks a line and disconnects through the buttons' actions, reading
the status as the tree's text.

  accessibility_check.py <build dir> <output dir>
It runs itself again inside a D-Bus session and a runtime folder of its own."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
SESSION = "KES_ACCESSIBILITY_SESSION"
if os.environ.get(SESSION) == "1":
    # Only inside its own session: the accessibility bus is looked for on import.
    import pyatspi  # noqa: E402
    from atspi_window import Window  # noqa: E402
from dev_service import DevService  # noqa: E402
from own_session import run_again_in_own_session  # noqa: E402
from driver_client import wait_for  # noqa: E402
import linux_launcher  # noqa: E402

DEMO_EMAIL = "demo@kestrel.test"
DEMO_PASSWORD = "kestrel-demo"
LIMIT = 40
SIDE_BAR_WIDTH = 250
CONNECT_LIMIT = 90
# Per page, the buttons that must be there under these names.
PAGES = [
    ("首页", None, ["首页", "切换线路", "购买会员", "推荐有奖", "公告", "设置", "切换账号", "点击连接", "香港 01"]),
    ("切换线路", "nav1", ["智能加速", "香港 01", "日本 东京", "重新测速"]),
    ("设置", "nav5", ["检查更新", "登录设备", "联系客服", "官方网站", "用户协议与隐私政策", "退出登录"]),
]


class AccessibleLauncher(linux_launcher.LinuxLauncher):
    def environment(self, service):
        env = super().environment(service)
        # Without it a Qt program never joins the accessibility tree here.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return env


def unnamed_buttons(win, driver):
    """The buttons shown without an accessible name, each told by the objectName of the item
    the driver sees at the same place."""
    origin_x, origin_y, _, _ = win.extents(win.find(None, pyatspi.ROLE_FRAME))
    items = driver.items()
    out = []
    for node in win.items(None, pyatspi.ROLE_PUSH_BUTTON):
        if node.name:
            continue
        x, y, w, h = win.extents(node)
        cx, cy = x - origin_x + w / 2, y - origin_y + h / 2
        names = [i["name"] for i in items if i["name"] and i["x"] <= cx <= i["x"] + i["width"]
                 and i["y"] <= cy <= i["y"] + i["height"]]
        out.append(names[-1] if names else f"at {x},{y} {w}x{h}")
    return out


def countdown_reads_disabled(win):
    """In the registration form, once a code is sent, the button counts down ("60s", "59s", …)
    and the tree must say it cannot be pressed; the form goes back to signing in after."""
    win.press("还没有账号？立即注册")
    win.find("获取验证码", pyatspi.ROLE_PUSH_BUTTON, LIMIT)
    win.type_into("邮箱地址", "countdown@kestrel.test")
    win.press("获取验证码")

    def counting():
        for node in win.items(None, pyatspi.ROLE_PUSH_BUTTON):
            if node.name.endswith("s") and node.name[:-1].isdigit():
                return node
        return None
    button = wait_for("the send-code button counting down", counting, LIMIT)
    states = button.getState()
    assert not states.contains(pyatspi.STATE_ENABLED) and not states.contains(pyatspi.STATE_SENSITIVE), \
        f"the send-code button reads enabled while it shows {button.name!r}"
    win.press("已有账号？返回登录")
    win.find("还没有账号？立即注册", pyatspi.ROLE_PUSH_BUTTON, LIMIT)
    win.click(win.find("邮箱地址", (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)))
    win._xdotool("key", "--delay", "15", "ctrl+a", "BackSpace", check=True)


# How far an item may start above the one before it in the tree and still count as on the same
# line of the screen (texts of one row sit a pixel or two apart).
SAME_LINE = 8


def tree_order_is_screen_order(win, left, top):
    """The texts and buttons right of `left` and below `top` (the page's content), in tree order,
    must run down the screen; answers the headings and lines seen, in order."""
    seen = []
    for node in win.items(None, (pyatspi.ROLE_LABEL, pyatspi.ROLE_PUSH_BUTTON)):
        x, y, w, h = win.extents(node)
        if x < left or y < top or w <= 1 or h <= 1:
            continue
        if seen:
            prev_name, prev_y = seen[-1]
            assert y >= prev_y - SAME_LINE, \
                f"the tree lists {node.name!r} (at y {y}) after {prev_name!r} (at y {prev_y})"
        seen.append((node.name, y))
    return [name for name, _ in seen]


def check(build, out):
    launcher = AccessibleLauncher(build, out)
    service = program = None
    try:
        launcher.setup()
        service = DevService(build, launcher.work, out)
        program = launcher.start(service)
        win = Window(program.proc.pid, launcher.display)
        win.find("邮箱地址", limit=LIMIT)
        countdown_reads_disabled(win)
        print("ok 1 the send-code button reads disabled while it counts down", flush=True)
        win.type_into("邮箱地址", DEMO_EMAIL)
        # Qt 6.4 gives a password field no accessible name: it is the one password field.
        win.type_into(None, DEMO_PASSWORD, role=pyatspi.ROLE_PASSWORD_TEXT)
        win.press("登录")
        win.find("切换线路", pyatspi.ROLE_PUSH_BUTTON, LIMIT)
        print("ok 2 signed in through the accessibility tree", flush=True)
        step = 2

        def page_names(title, nav, wanted):
            nonlocal step
            if nav:
                win.press(title)
                program.driver.wait_text("headerTitle", title, LIMIT)
            for name in wanted:
                win.find(name, pyatspi.ROLE_PUSH_BUTTON, LIMIT)
            missing = unnamed_buttons(win, program.driver)
            assert not missing, f"buttons without an accessible name on {title}: {', '.join(missing)}"
            step += 1
            program.driver.grab(os.path.join(out, f"{step:02d}-{title}.png"))
            print(f"ok {step} {title}: every button shown has its name", flush=True)

        for title, nav, wanted in PAGES:
            page_names(title, nav, wanted)
            if nav == "nav1":
                frame_x, frame_y, _, _ = win.extents(win.find(None, pyatspi.ROLE_FRAME))
                header = next(i for i in program.driver.items() if i["name"] == "pageHeader")
                order = tree_order_is_screen_order(win, frame_x + SIDE_BAR_WIDTH,
                                                   frame_y + header["y"] + header["height"])
                for heading in ("推荐", "香港", "美国", "日本"):
                    assert heading in order, f"the heading {heading!r} is not in the lines page's tree"
                step += 1
                print(f"ok {step} the lines page's tree runs in screen order: {' '.join(order)}", flush=True)
        # The connection through the tree: its buttons' actions, and the status as a text.
        win.press("首页")
        win.press("点击连接")
        win.find("已连接", pyatspi.ROLE_LABEL, CONNECT_LIMIT)
        win.find("点击断开", pyatspi.ROLE_PUSH_BUTTON, LIMIT)
        win.press("切换线路")
        win.press("日本 东京", LIMIT)
        program.driver.wait("shellState", "currentId", "jp-1", limit=CONNECT_LIMIT)
        win.press("首页")
        win.find("已连接", pyatspi.ROLE_LABEL, CONNECT_LIMIT)
        win.find("日本 东京", pyatspi.ROLE_LABEL, LIMIT)
        win.press("点击断开")
        win.find("未连接", pyatspi.ROLE_LABEL, CONNECT_LIMIT)
        step += 1
        print(f"ok {step} connected, picked a line and disconnected through the tree", flush=True)
        code = program.close()
        assert code == 0, f"closing the window ended the program with {code}"
        return 0
    except AssertionError as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    finally:
        if program is not None:
            program.kill()
        if service is not None:
            service.stop()
        launcher.teardown()


def in_own_session():
    return run_again_in_own_session(__file__, SESSION, "kes-accessibility-run.")


def main():
    if os.environ.get(SESSION) != "1":
        return in_own_session()
    build, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    return check(build, out)


if __name__ == "__main__":
    sys.exit(main())
