"""How a road starts the real program on one system, and everything else that differs between
systems, so that one road script (window_road.py) runs everywhere. A launcher module is named
<name>_launcher.py in this folder and has make_launcher(build, out), where `build` is the
Linux build folder (the devservice and the Linux program are there) and `out` the road's output
folder; anything else a launcher needs (a deploy folder, a wine prefix) it takes from its own
environment variables.

A launcher gives (see Launcher below):
  setup() / teardown()      before the first start / after the road: its display, its folders;
                            teardown also ends whatever the program left running
  command()                 the program's command line (a list), as for subprocess
  environment(service)      the program's whole environment: the devservice's origin and CA
                            (service.origin, service.ca, host paths), the user folders, the
                            display, the Qt platform; start() adds the driver's two variables
  program_path(host_path)   a path of this machine as the program names it (a picture's path,
                            the driver's port file)
  close_window(program)     closes the program's window from outside, as its close button does
  system_proxy()            the user's system proxy values as the program's system holds them:
                            {"ProxyEnable": int or None, "ProxyServer": text or None,
                             "ProxyOverride": text or None} (None: the value is absent)
  set_system_proxy(values)  sets them (None removes a value)
  preferences_folder()      the host path of the library's stored values ("Kestrel/prefs")
  service_arguments()       more options for the devservice (default none; wine: the Windows
                            fakes as the component downloads)
  components_folder()       the host path of the folder the program downloads its components to
  shared_data_folder()      the host path of the program's machine-wide folder (ProgramData\Kestrel):
                            the tunnel's configuration, the protected copies of the components
  program_pid(program)      the id of the Linux process that runs the program (for /proc)
  system_pids()             the processes the system itself runs for the program, beside it and
                            its components (none on Linux; wine's server and its own programs)
Common to all, here: start(service) starts the program with the test driver on a free port and
answers a Program whose .driver is connected and whose window is on the screen (unless told
exposed=False, for a start with the window hidden)."""
import os
import shutil
import subprocess
import tempfile
import time

from driver_client import connect


class Program:
    """One run of the program."""

    def __init__(self, launcher, proc, driver):
        self.launcher = launcher
        self.proc = proc
        self.driver = driver

    def alive(self):
        return self.proc.poll() is None

    def wait(self, limit=30):
        """The exit code once the program has ended."""
        try:
            return self.proc.wait(limit)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {limit} s")

    def close(self, limit=30):
        """Closes the window as its close button does; answers the exit code."""
        self.driver.close_connection()
        self.launcher.close_window(self)
        try:
            return self.wait(limit)
        except AssertionError:
            self.kill()
            raise AssertionError("the program did not end after its window was closed")

    def kill(self):
        self.driver.close_connection()
        if self.alive():
            self.proc.kill()
            self.proc.wait()


class Launcher:
    name = "none"
    # How long a start may take, to the window on the screen.
    start_limit = 60

    def __init__(self, build, out):
        self.build = build
        self.out = out
        self.work = tempfile.mkdtemp(prefix=f"kes-{self.name}-road.")
        self.starts = 0

    # ---- what each system gives
    def setup(self):
        pass

    def teardown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def command(self):
        raise NotImplementedError

    def environment(self, service):
        raise NotImplementedError

    def program_path(self, host_path):
        return host_path

    def close_window(self, program):
        raise NotImplementedError

    def system_proxy(self):
        raise NotImplementedError

    def set_system_proxy(self, values):
        raise NotImplementedError

    def preferences_folder(self):
        raise NotImplementedError

    def service_arguments(self):
        return []

    def components_folder(self):
        raise NotImplementedError

    def shared_data_folder(self):
        raise NotImplementedError

    def program_pid(self, program):
        return program.proc.pid

    def system_pids(self):
        return []

    # ---- common
    def start(self, service, exposed=True):
        self.starts += 1
        port_file = os.path.join(self.work, f"driver-port-{self.starts}")
        env = self.environment(service)
        env["KES_TEST_DRIVER"] = "0"
        env["KES_TEST_DRIVER_PORT_FILE"] = self.program_path(port_file)
        log = open(os.path.join(self.out, f"program-{self.starts}.log"), "wb")
        started = time.monotonic()
        proc = subprocess.Popen(self.command(), env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            driver = connect(port_file, lambda: proc.poll() is None, self.start_limit, exposed)
        except AssertionError:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            raise AssertionError(f"start {self.starts}: the program (exit {proc.returncode}) gave no driver; "
                                 f"see {log.name}")
        print(f"note: start {self.starts}: window on the screen after {time.monotonic() - started:.1f} s",
              flush=True)
        return Program(self, proc, driver)
