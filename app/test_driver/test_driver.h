#pragma once
// The test driver: in test-hook builds only, a test can drive the library's window from another
// process through a line protocol on a loopback port, as a user would (find items by
// objectName, press them, type, read properties, wait for a value, take a picture). The
// Windows road under wine uses it where no accessibility tree can be seen, and the Linux window
// road uses the same, so one road script serves both.
//
// Asked for by the environment:
//   KES_TEST_DRIVER=<port>            listen on 127.0.0.1:<port>; 0 takes a free port
//   KES_TEST_DRIVER_PORT_FILE=<path>  where the port is written ("<port>\n", atomically) once
//                                     listening
//
// Protocol: UTF-8, one JSON object per line each way. Every request has "cmd" and may have
// "id" (any JSON value, given back in its answer). Every request gets exactly one answer, in
// the order of the requests: {"ok": true, ...} or {"ok": false, "error": "<why>"}. A line
// that is not a JSON object, or is longer than 1 MiB, gets {"ok": false, "error": ...}.
// Items are named by "name" (an objectName), optionally within "under" (the objectName of an
// item around it); the first one shown wins, else the first one at all. Coordinates are the
// window's, in logical pixels.
//   hello                          → pid, title, shown, exposed, width, height
//   find  name [under]             → name, class, shown, enabled, x, y, width, height [, text]
//   items [under]                  → items: [{name, class, enabled, x, y, width, height [, text]}]
//                                    every shown item that has a name or a text
//   press name [under]             → x, y: a left click at the item's centre (move, press,
//                                    release); refused when not shown, disabled or outside
//   type  name text [replace]      → text: clicks the field, moves to its end (or selects and
//                                    deletes all with "replace": true), then types each
//                                    character as a key press with its text
//   key   keys                     → focus: a key sequence ("Return", "Ctrl+A", "Tab, Tab")
//                                    pressed where the keyboard focus is
//   scroll name dy [dx]            → wheel notches at the item's centre (dy > 0 towards the end)
//   get   [name] property          → value: a property (the window's when no name) as JSON,
//                                    a dotted path through objects, gadgets and maps;
//                                    enumerations as key names; "@exists" and "@shown" say
//                                    whether the item is there and shown (false, not an error,
//                                    when it is not there)
//   wait  [name] property value|one_of [timeout_ms]
//                                  → value, waited_ms once it has the value; the default limit
//                                    is 10000 ms, at most 600000; on time-out
//                                    {"ok": false, "error": ..., "value": <last seen>}
//   grab  path                     → path, width, height: the window as a PNG file (a path of
//                                    the program's own system)
//   close                          → the window is closed as by its close button, after the
//                                    answer
#include <QObject>
#include <QTcpServer>
#include <memory>

class QQuickWindow;

namespace kes {

class DriverCommands;

class TestDriver : public QObject {
    Q_OBJECT
  public:
    // Starts a driver on the window when the environment asks for one; it lives as long as the
    // window. nullptr when not asked, or when it cannot listen (said on stderr).
    static TestDriver* startIfAsked(QQuickWindow* window);

    explicit TestDriver(QQuickWindow* window);
    ~TestDriver() override;
    // On 127.0.0.1 only; 0 takes a free port.
    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

  private:
    void accept();

    std::unique_ptr<DriverCommands> commands_;
    QTcpServer server_;
};

} // namespace kes
