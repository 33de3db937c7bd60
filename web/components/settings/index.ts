// The settings subsystem's views: the dialog, and what it contributes to the frame.
export { contributeSettings } from "./contribute";
export { SettingsModal, type SettingsModalProps } from "./SettingsModal";
// The parts the settings sections of other features are drawn with.
export { HtmlHint, MaskedField, Section, Switch } from "./parts";
