// The mail's views and what they contribute to the window.
import "./mail.css";

export { contributeMail } from "./contribute";
export { MailAccountsSection } from "./MailAccountsSection";
export { MailPanel, type MailPanelProps } from "./MailPanel";
