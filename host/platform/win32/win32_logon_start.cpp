// The start at sign-in on Windows: a Task Scheduler task in the root folder, for the current
// user, triggered at that user's log-on, run with the highest rights the user has, so an
// elevated program starts without a prompt. Registering a task of the highest run level needs
// an elevated caller: the host is one. Called on a thread with COM initialised (the platform
// thread, or the UI thread's apartment).
#include "host/platform/logon_start.h"
#include "host/platform/win32/wide.h"

#include <windows.h>

#include <comdef.h>
#include <lmcons.h>
#include <shellapi.h>
#include <taskschd.h>

namespace kes::host {

namespace {

// The log-on trigger's own interface, which mingw-w64's taskschd.h lacks: ITrigger's members, then
// Delay and UserId, as the Windows SDK declares ILogonTrigger.
struct LogonTriggerLayout : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) = 0;
};
constexpr IID kLogonTriggerId = {
    0x72dade38, 0xfae4, 0x4b3e, {0xba, 0xf4, 0x5d, 0x00, 0x9a, 0xf0, 0x2b, 0x1c}};

// Releases a COM pointer at the end of its scope.
template <typename T> class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_)
            p_->Release();
    }
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

class Bstr {
  public:
    explicit Bstr(const std::wstring& s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(b_); }
    operator BSTR() const { return b_; }

  private:
    BSTR b_;
};

VARIANT text(BSTR b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = b;
    return v;
}

VARIANT none() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

// "DOMAIN\\user" of this process.
std::wstring currentUser() {
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size))
        return {};
    wchar_t domain[256];
    const DWORD got = GetEnvironmentVariableW(L"USERDOMAIN", domain, 256);
    std::wstring user(name);
    return got > 0 && got < 256 ? std::wstring(domain) + L"\\" + user : user;
}

// The scheduler of this machine, connected as the current user, and its root folder.
bool rootFolder(Com<ITaskService>& service, Com<ITaskFolder>& folder) {
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                reinterpret_cast<void**>(service.out()))))
        return false;
    if (FAILED(service->Connect(none(), none(), none(), none())))
        return false;
    const Bstr root(L"\\");
    return SUCCEEDED(service->GetFolder(root, folder.out()));
}

bool defineTask(ITaskDefinition* task, const std::wstring& user, const std::string& program,
                const std::vector<std::string>& args) {
    // The log-on type is given when the task is registered (an interactive token: the user's own
    // session); the run level only here. Wine has no run levels (E_NOTIMPL; every process of it
    // is elevated): the task goes on without one there.
    Com<IPrincipal> principal;
    if (FAILED(task->get_Principal(principal.out())))
        return false;
    const HRESULT level = principal->put_RunLevel(TASK_RUNLEVEL_HIGHEST);
    if (FAILED(level) && level != E_NOTIMPL)
        return false;
    const Bstr userId(user);
    principal->put_UserId(userId);

    Com<ITaskSettings> settings;
    if (SUCCEEDED(task->get_Settings(settings.out()))) {
        // A laptop on battery still starts its VPN client, and it runs as long as the session does.
        settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
        settings->put_StopIfGoingOnBatteries(VARIANT_FALSE);
        const Bstr forever(L"PT0S");
        settings->put_ExecutionTimeLimit(forever);
        settings->put_StartWhenAvailable(VARIANT_TRUE);
    }

    Com<ITriggerCollection> triggers;
    Com<ITrigger> trigger;
    Com<LogonTriggerLayout> logon;
    if (FAILED(task->get_Triggers(triggers.out())) ||
        FAILED(triggers->Create(TASK_TRIGGER_LOGON, trigger.out())) ||
        FAILED(trigger->QueryInterface(kLogonTriggerId, reinterpret_cast<void**>(logon.out()))))
        return false;
    logon->put_UserId(userId); // this user's sign-in only

    Com<IActionCollection> actions;
    Com<IAction> action;
    Com<IExecAction> exec;
    if (FAILED(task->get_Actions(actions.out())) || FAILED(actions->Create(TASK_ACTION_EXEC, action.out())) ||
        FAILED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.out()))))
        return false;
    const Bstr path(win32::toWide(program));
    const Bstr arguments(win32::joinArguments(args));
    return SUCCEEDED(exec->put_Path(path)) && SUCCEEDED(exec->put_Arguments(arguments));
}

class TaskSchedulerStart final : public LogonStart {
  public:
    bool enable(const std::string& program, const std::vector<std::string>& args) override {
        Com<ITaskService> service;
        Com<ITaskFolder> folder;
        if (!rootFolder(service, folder))
            return false;
        Com<ITaskDefinition> task;
        if (FAILED(service->NewTask(0, task.out())))
            return false;
        const std::wstring user = currentUser();
        if (!defineTask(task.get(), user, program, args))
            return false;
        const Bstr name(win32::toWide(kLogonTaskName));
        const Bstr userName(user);
        Com<IRegisteredTask> registeredTask;
        return SUCCEEDED(folder->RegisterTaskDefinition(name, task.get(), TASK_CREATE_OR_UPDATE,
                                                        text(userName), none(), TASK_LOGON_INTERACTIVE_TOKEN,
                                                        none(), registeredTask.out()));
    }

    bool disable() override {
        Com<ITaskService> service;
        Com<ITaskFolder> folder;
        if (!rootFolder(service, folder))
            return false;
        const Bstr name(win32::toWide(kLogonTaskName));
        const HRESULT hr = folder->DeleteTask(name, 0);
        return SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

    Entry registered() override {
        Com<ITaskService> service;
        Com<ITaskFolder> folder;
        if (!rootFolder(service, folder))
            return {};
        const Bstr name(win32::toWide(kLogonTaskName));
        Com<IRegisteredTask> task;
        Com<ITaskDefinition> definition;
        Com<IActionCollection> actions;
        Com<IAction> action;
        Com<IExecAction> exec;
        if (FAILED(folder->GetTask(name, task.out())) || FAILED(task->get_Definition(definition.out())) ||
            FAILED(definition->get_Actions(actions.out())) || FAILED(actions->get_Item(1, action.out())) ||
            FAILED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.out()))))
            return {};
        BSTR path = nullptr;
        BSTR arguments = nullptr;
        Entry out;
        if (SUCCEEDED(exec->get_Path(&path)) && path)
            out.program = win32::toUtf8(path, SysStringLen(path));
        if (SUCCEEDED(exec->get_Arguments(&arguments)) && arguments && SysStringLen(arguments) > 0)
            out.args = splitArguments(std::wstring(arguments, SysStringLen(arguments)));
        SysFreeString(path);
        SysFreeString(arguments);
        return out;
    }

  private:
    static std::vector<std::string> splitArguments(const std::wstring& line) {
        int count = 0;
        wchar_t** parts = CommandLineToArgvW((L"x " + line).c_str(), &count);
        std::vector<std::string> out;
        for (int i = 1; parts && i < count; ++i)
            out.push_back(win32::toUtf8(parts[i], wcslen(parts[i])));
        LocalFree(parts);
        return out;
    }
};

} // namespace

LogonStart& systemLogonStart() {
    static TaskSchedulerStart start;
    return start;
}

} // namespace kes::host
