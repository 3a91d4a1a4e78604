"""Drives tavro-print-dialog over the accessibility bus as a person would:
picks the printer, opens the Tavro Features tab, changes Two-Sided, types a
job note and presses Print. Arguments: PRINTER TWO_SIDED_CHOICE NOTE_LABEL NOTE
[SCREENSHOT]; with the choice "-" it only waits for the tab's text NOTE_LABEL
and prints; an empty NOTE_LABEL types no note. TAVRO_DRIVE_COMBO names the
pop-up to change (Two-Sided). With TAVRO_DRIVE_ACCOUNTING="Label=typed;Label?shown;...;BUTTON"
the accounting window must then appear: each Label=typed is typed into the
field of that name, each Label?shown is the text the field must show first,
and BUTTON (OK or Cancel) answers it. Exits non-zero with the accessible tree
when a step fails."""
import os
import subprocess
import sys
import time

import pyatspi

PRINTER, CHOICE, NOTE_LABEL, NOTE = sys.argv[1:5]
SHOT = sys.argv[5] if len(sys.argv) > 5 else None
APP = os.environ.get("TAVRO_DRIVE_APP", "tavro-print-dialog")
ACCOUNTING = os.environ.get("TAVRO_DRIVE_ACCOUNTING")
COMBO = os.environ.get("TAVRO_DRIVE_COMBO", "Two-Sided")
# With TAVRO_DRIVE_PAUSE=DIR the driver writes DIR/ready before Print and
# waits for DIR/go: the test changes the world between (a queue goes).
PAUSE = os.environ.get("TAVRO_DRIVE_PAUSE")


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, role, name=None, showing=False):
    for node, _ in walk(root):
        if node.getRoleName() != role or (name is not None and node.name != name):
            continue
        if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
            continue
        return node
    return None


def dump(root):
    for node, depth in walk(root):
        sys.stderr.write("  " * depth + "%s [%s]\n" % (node.name, node.getRoleName()))


def wait_for(what, probe, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    return None


def window_origin():
    # GTK reports positions inside its window; the window's place comes from X.
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Print$"],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        return 0, 0
    geometry = subprocess.run(["xdotool", "getwindowgeometry", ids[0]],
                              capture_output=True, text=True).stdout
    for line in geometry.splitlines():
        if "Position:" in line:
            x, y = line.split("Position:")[1].split()[0].split(",")
            return int(x), int(y)
    return 0, 0


def click(node):
    box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    x, y = window_origin()
    subprocess.run(["xdotool", "mousemove", str(x + box.x + box.width // 2),
                    str(y + box.y + box.height // 2)], check=False)
    time.sleep(0.3)
    subprocess.run(["xdotool", "click", "1"], check=False)
    time.sleep(0.5)


def press(app, label_text, within=None):
    label = find(within or app, "label", label_text)
    button = label.parent if label is not None and label.parent.getRoleName() == "push button" else None
    if button is None:
        fail(app, "no %s button" % label_text)
    button.queryAction().doAction(0)


def window_of(node):
    while node.parent is not None and node.parent.getRoleName() != "application":
        node = node.parent
    return node


def answer_accounting(app, steps):
    # The window comes up over the print dialog once Print was pressed.
    *fields, button = steps.split(";")
    window = None
    for step in fields:
        typed = "=" in step
        name, text = step.split("=" if typed else "?", 1)
        field = wait_for(name, lambda: find(app, "text", name))
        if field is None:
            fail(app, "the accounting window shows no field %s" % name)
        window = window_of(field)
        if typed:
            field.queryEditableText().setTextContents(text)
            time.sleep(0.3)
        else:
            # GTK 4.8 reads an end of -1 as 0, not as the end of the text.
            shown = field.queryText()
            shown = shown.getText(0, shown.characterCount)
            if shown != text:
                fail(app, "%s shows %r, not %r" % (name, shown, text))
    # The print dialog has a Cancel of its own: the window's is meant.
    press(app, button, window)
    print("drive: accounting answered with %s" % button)
    # A screen reader keeps asking while the window goes and the print goes
    # on (progress windows come and go): the program must keep answering.
    # GTK 4.8 died here when a hidden window stayed among its toplevels.
    end = time.time() + 3
    walks = 0
    while time.time() < end:
        try:
            for node, _ in walk(app):
                node.getRoleName()
            walks += 1
        except Exception:
            time.sleep(0.05)  # an object went while it was asked about
    print("drive: the tree was walked %d times after the answer" % walks)


def fail(app, text):
    sys.stderr.write("drive: %s\n" % text)
    if app is not None:
        dump(app)
    sys.exit(1)


def application():
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        app = desk.getChildAtIndex(i)
        if app is not None and APP in (app.name or ""):
            return app
    return None


app = wait_for("the dialog", application)
if app is None:
    desk = pyatspi.Registry.getDesktop(0)
    names = [desk.getChildAtIndex(i).name for i in range(desk.childCount)]
    fail(None, "%s never showed up on the accessibility bus (%s)" % (APP, names))

# Without a window manager nobody gives the dialog the keyboard: do it.
time.sleep(1)
ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Print$"],
                     capture_output=True, text=True).stdout.split()
if ids:
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], check=False)

# The printer list: rows whose labels name the printers; a person clicks.
printer = wait_for("the printer", lambda: find(app, "label", PRINTER))
if printer is None:
    fail(app, "no printer %s in the dialog" % PRINTER)
click(printer)

if CHOICE == "-":
    # Only the tab's text is looked at: the dialog must print without the panel.
    text = wait_for("the tab's text", lambda: find(app, "label", NOTE_LABEL))
    if text is None:
        fail(app, "the tab does not say %r" % NOTE_LABEL)
    label = find(app, "label", "Print")
    label.parent.queryAction().doAction(0)
    print("drive: printed without the panel")
    sys.exit(0)

tab = wait_for("the tab", lambda: find(app, "label", "Tavro Features"))
if tab is None:
    fail(app, "no Tavro Features tab")
# The custom tab follows Page Setup; the focus is in the printer list, so
# the notebook's keys reach it.
click(tab)
time.sleep(0.5)

combo = wait_for(COMBO, lambda: find(app, "combo box", COMBO))
if combo is None:
    fail(app, "the panel of %s shows no %s" % (PRINTER, COMBO))
# The drop-down opens on a click; the keyboard picks the choice, as a
# person's would.
toggle = find(combo, "push button")
if toggle is not None:
    toggle.queryAction().doAction(0)
else:
    click(combo)
time.sleep(0.7)
subprocess.run(["xdotool", "key", "End", "Return"], check=False)
time.sleep(0.5)
if find(combo, "label", CHOICE) is None:
    fail(app, "%s did not take %s" % (COMBO, CHOICE))

if NOTE_LABEL:
    entry = wait_for("the note", lambda: find(app, "text", NOTE_LABEL))
    if entry is None:
        fail(app, "no job note %s" % NOTE_LABEL)
    entry.queryEditableText().setTextContents(NOTE)
    time.sleep(0.5)
if SHOT:
    subprocess.run(["import", "-window", "root", SHOT], check=False)

if PAUSE:
    open(os.path.join(PAUSE, "ready"), "w").close()
    if wait_for("the go", lambda: os.path.exists(os.path.join(PAUSE, "go")), 60) is None:
        fail(app, "the test never said go")

label = find(app, "label", "Print")
button = label.parent if label is not None and label.parent.getRoleName() == "push button" else None
if button is None:
    fail(app, "no Print button")
action = button.queryAction()
action.doAction(0)
print("drive: printed")
if ACCOUNTING:
    answer_accounting(app, ACCOUNTING)
