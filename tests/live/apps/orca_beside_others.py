# Runs the screen reader's own launcher with one change: it does not refuse to start while a copy
# of it runs for the same user on another display. Each live desktop has a display, buses, home
# and settings of its own, so copies on two of them (two test entries, or two checkouts' runs on
# one machine) never meet; the launcher's check looks only at process names.
import importlib.machinery
import importlib.util
import sys

LAUNCHER = "/usr/bin/orca"

loader = importlib.machinery.SourceFileLoader("orca_launcher", LAUNCHER)
spec = importlib.util.spec_from_loader("orca_launcher", loader)
launcher = importlib.util.module_from_spec(spec)
loader.exec_module(launcher)
launcher.otherOrcas = lambda: []
sys.argv[0] = LAUNCHER
sys.exit(launcher.main())
