"""What a screen reader gets of the program's windows over AT-SPI: every control that takes input
in the main window, the watch list and the timetable window has a name (a box its label, as Qt on
X11 gives a box's value as its name) and a description. Prints what is missing; exit 1 then."""

import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

INPUT_ROLES = {"combo box", "text", "push button", "table", "tree", "tree table", "check box"}
# Calls wait 2 s for their reply, and up to 15 s while the program starts.
TIMEOUTS = (2000, 15000)
# Names that must be among those read: a control of each window, the boxes by their labels.
EXPECTED = {"查询余票", "余票信息", "票价信息", "代售点", "车次分析", "代售点地址筛选", "查询代售点",
            "日期(D)", "发站(F)", "到站(T)", "有票提醒列表", "暂停提醒", "车次", "查询时刻", "列车时刻"}


def until(condition, seconds, what):
    """Polls condition until it gives a value; fails after the time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    sys.exit(f"screen reader check: {what} did not come within {seconds} s")


def nodes(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def program():
    """The program's application once its main window is published, read anew: no event loop runs
    here to keep libatspi's cache up to date."""
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Morvane" and window(app, "Morvane(V 4.0)"):
            return app
    return None


def window(app, name):
    """A top-level window of the program (a plain widget window is published as a filler)."""
    windows = (app.getChildAtIndex(i) for i in range(app.childCount))
    return next((w for w in windows if w is not None and w.name == name), None)


def open_from_menu_bar(app, caption, window_name):
    item = next(n for n in nodes(app) if n.getRoleName() == "menu item" and n.name == caption
                and n.parent is not None and n.parent.getRoleName() == "menu bar")
    action = item.queryAction()
    # A modal window's press is answered only when the window closes, and libatspi waits out the
    # whole start-up allowance for it: the press goes out all the same, so wait only briefly.
    Atspi.set_timeout(250, 0)
    try:
        action.doAction(0)
    except GLib.GError:
        pass
    finally:
        Atspi.set_timeout(*TIMEOUTS)
    until(lambda: window(program(), window_name), 20, window_name)


def labels(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return [name for name in names if name]


def main():
    Atspi.set_timeout(*TIMEOUTS)
    app = until(program, 30, "the main window")
    open_from_menu_bar(app, "有票提醒", "有票提醒")
    open_from_menu_bar(app, "列车时刻查询", "列车时刻查询")
    app = program()
    missing, read = [], set()
    for node in nodes(app):
        role = node.getRoleName()
        if role not in INPUT_ROLES:
            continue
        said = labels(node) if role == "combo box" else [node.name] if node.name else []
        read.update(said)
        where = f"{role} {node.name!r} (labelled by {labels(node)})"
        if not said:
            missing.append(f"{where}: no name")
        if not node.description:
            missing.append(f"{where}: no description")
    missing += [f"no control is read as {name!r}" for name in sorted(EXPECTED - read)]
    for line in missing:
        print(line)
    print(f"screen reader check: {len(missing)} problems")
    sys.exit(1 if missing else 0)


main()
