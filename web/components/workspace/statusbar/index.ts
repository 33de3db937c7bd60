export { StatusBar, type StatusBarProps } from "./StatusBar";
export { StatusChip } from "./chips";
