// The picture-in-picture window: its frame, and its views of web pages and documents.
export { PipWindow, pipTitle } from "./PipWindow";
export { contributePip } from "./contribute";
