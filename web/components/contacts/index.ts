// The contacts views' public face.
export { contributeContacts } from "./contribute";
export { ContactsPanel, type ContactsPanelProps } from "./ContactsPanel";
