// What the contacts contribute to the frame: the rail's contacts button and the panel in the
// window's body.
import { createElement } from "react";

import { closeContacts, contactsPanel, openContacts, useContactsPanel } from "@/lib/contacts";
import { registerActivityEntry, registerBodyPanel } from "@/lib/workspace";

import { ContactsHost } from "./ContactsHost";

function ContactsIcon() {
  return createElement(
    "g",
    null,
    createElement("circle", { cx: 10, cy: 7.5, r: 3 }),
    createElement("path", { d: "M4.5 16.5c.8-3 3-4.5 5.5-4.5s4.7 1.5 5.5 4.5" }),
  );
}

const useOpen = () => useContactsPanel().open;

/** Registers the contacts' contributions; answers the function that takes them out again. */
export function contributeContacts(): () => void {
  const undo = [
    registerActivityEntry({
      id: "contacts",
      group: "bottom",
      order: 20,
      labelKey: "workspace.rail.contacts",
      Icon: ContactsIcon,
      useActive: useOpen,
      run: () => (contactsPanel().open ? closeContacts() : openContacts()),
    }),
    registerBodyPanel({ id: "contacts", order: 75, component: ContactsHost }),
  ];
  return () => undo.forEach((u) => u());
}
