#!/usr/bin/python3
# A second client of the tests' private Evolution Data Server (another process than the
# application): reads what the application changed in the task lists, calendars and address
# books, and seeds contacts. Prints JSON. Usage:
#   eds-peer.py tasks <task-list name>      -> [{uid, summary, completed}]
#   eds-peer.py events                      -> [{uid, summary, start}] of the default calendar
#   eds-peer.py tels <book name> <uid>      -> the contact's TEL values, or null when it is gone
#   eds-peer.py add-vcard <book name> <vcard text>
#   eds-peer.py contacts <book name>        -> [{uid, name}]
#   eds-peer.py add-task <task-list name> <summary> [<due, "20200105T090000Z">]  -> the new task's uid
#   eds-peer.py complete <task-list name> <uid>      -> marks the task completed
#   eds-peer.py notes <task-list name> <uid>         -> the task's notes (DESCRIPTION), or null
import json
import sys

import gi

gi.require_version("EDataServer", "1.2")
gi.require_version("ECal", "2.0")
gi.require_version("EBook", "1.2")
gi.require_version("EBookContacts", "1.2")
gi.require_version("ICalGLib", "3.0")
from gi.repository import EBook, EBookContacts, ECal, EDataServer, GLib, ICalGLib  # noqa: E402

registry = EDataServer.SourceRegistry.new_sync(None)
# Open a client at once, without waiting for its backend to report itself online.
NO_WAIT = 0xFFFFFFFF


def named(extension, name):
    for source in registry.list_sources(extension):
        if source.get_display_name() == name:
            return source
    sys.exit(f"no source named {name}")


def components(source, kind):
    client = ECal.Client.connect_sync(source, kind, NO_WAIT, None)
    ok, found = client.get_object_list_sync("#t", None)
    return found or []


def book(name):
    return EBook.BookClient.connect_sync(named(EDataServer.SOURCE_EXTENSION_ADDRESS_BOOK, name), NO_WAIT, None)


def completed(c):
    # a task stored without a STATUS reads as an out-of-range value here
    try:
        return c.get_status() == ICalGLib.PropertyStatus.COMPLETED
    except ValueError:
        return False


command = sys.argv[1]
if command == "tasks":
    found = components(named(EDataServer.SOURCE_EXTENSION_TASK_LIST, sys.argv[2]), ECal.ClientSourceType.TASKS)
    out = [
        {"uid": c.get_uid(), "summary": c.get_summary(), "completed": completed(c)}
        for c in found
    ]
elif command == "events":
    found = components(registry.ref_default_calendar(), ECal.ClientSourceType.EVENTS)
    out = [{"uid": c.get_uid(), "summary": c.get_summary(), "start": c.get_dtstart().as_ical_string()} for c in found]
elif command == "tels":
    try:
        ok, contact = book(sys.argv[2]).get_contact_sync(sys.argv[3], None)
    except GLib.Error:
        contact = None
    out = None if contact is None else [a.get_value() for a in contact.get_attributes(EBookContacts.ContactField.TEL)]
elif command == "add-vcard":
    book(sys.argv[2]).add_contact_sync(EBookContacts.Contact.new_from_vcard(sys.argv[3]), 0, None)
    out = True
elif command == "contacts":
    ok, found = book(sys.argv[2]).get_contacts_sync("", None)
    out = sorted(
        ({"uid": c.get_property("id"), "name": c.get_property("full-name")} for c in found or []), key=lambda c: c["name"] or ""
    )
elif command in ("add-task", "complete"):
    source = named(EDataServer.SOURCE_EXTENSION_TASK_LIST, sys.argv[2])
    client = ECal.Client.connect_sync(source, ECal.ClientSourceType.TASKS, NO_WAIT, None)
    if command == "add-task":
        task = ECal.Component.new()
        task.set_new_vtype(ECal.ComponentVType.TODO)
        task.set_uid(EDataServer.util_generate_uid())
        task.set_summary(ECal.ComponentText.new(sys.argv[3], None))
        if len(sys.argv) > 4:
            # a due time in iCalendar's UTC form, "20200105T090000Z"
            task.set_due(ECal.ComponentDateTime.new(ICalGLib.Time.new_from_string(sys.argv[4]), None))
        ok, uid = client.create_object_sync(task.get_icalcomponent(), ECal.OperationFlags.NONE, None)
        out = uid
    else:
        ok, found = client.get_object_sync(sys.argv[3], None, None)
        task = ECal.Component.new_from_icalcomponent(found)
        task.set_status(ICalGLib.PropertyStatus.COMPLETED)
        task.set_completed(ICalGLib.Time.new_current_with_zone(ICalGLib.Timezone.get_utc_timezone()))
        task.set_percent_complete(100)
        client.modify_object_sync(task.get_icalcomponent(), ECal.ObjModType.THIS, ECal.OperationFlags.NONE, None)
        out = True
elif command == "notes":
    source = named(EDataServer.SOURCE_EXTENSION_TASK_LIST, sys.argv[2])
    client = ECal.Client.connect_sync(source, ECal.ClientSourceType.TASKS, NO_WAIT, None)
    ok, found = client.get_object_sync(sys.argv[3], None, None)
    description = found.get_first_property(ICalGLib.PropertyKind.DESCRIPTION_PROPERTY)
    out = description.get_description() if description else None
else:
    sys.exit(f"unknown command {command}")
print(json.dumps(out))
