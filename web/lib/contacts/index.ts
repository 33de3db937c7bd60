// The contacts' public face for the rest of the front end.
export {
  contactsClient,
  contactsDesktopOnly,
  EDITABLE_LIST_FIELDS,
  EDITABLE_TEXT_FIELDS,
  editableForm,
  listEntry,
  readContact,
  type Contact,
  type ContactDetail,
  type ContactsClient,
  type EditableContact,
  type LabeledValue,
} from "./client";
export {
  closeContacts,
  contactsPanel,
  openContacts,
  selectContact,
  subscribeContactsPanel,
  useContactsPanel,
  type ContactsPanelState,
} from "./panel";
export {
  contactsKeys,
  currentContactsClient,
  setContactsClientForTests,
  useContactDetail,
  useContactList,
  useDeleteContact,
  useUpdateContact,
} from "./queries";
export * from "./rules";
