"""Prints, as JSON, what a screen reader finds of one program over AT-SPI: its top-level
accessibles and everything below them, each as
{"role", "name", "description", "showing", "text", "relations", "children"}
("text" only for text roles, "relations" as {"labelled-by": [names], ...}).

    atspi_tree.py PID

Run with the session bus of the program's desktop in DBUS_SESSION_BUS_ADDRESS; pyatspi finds
the accessibility bus through it. Prints null while the program is not on that bus."""

import json
import sys

import pyatspi

TEXT_ROLES = {"text", "password text", "paragraph", "document text"}


def describe(acc):
    role = acc.getRoleName()
    node = {
        "role": role,
        "name": acc.name,
        "description": acc.description,
        "showing": acc.getState().contains(pyatspi.STATE_SHOWING),
        "relations": {},
        "children": [],
    }
    for relation in acc.getRelationSet():
        targets = [relation.getTarget(i).name for i in range(relation.getNTargets())]
        node["relations"].setdefault(relation.getRelationType().value_nick, []).extend(targets)
    if role in TEXT_ROLES:
        text = acc.queryText()
        node["text"] = text.getText(0, text.characterCount)
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            node["children"].append(describe(child))
    return node


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            print(json.dumps([describe(app.getChildAtIndex(j)) for j in range(app.childCount)]))
            return
    print("null")


if __name__ == "__main__":
    main()
