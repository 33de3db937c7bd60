export { PaneArea, type PaneAreaProps } from "./PaneArea";
export { TabBar, type TabBarProps } from "./TabBar";
