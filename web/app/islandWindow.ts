// The island window's bundle: its one view.
export { IslandWindow } from "@/components/island";
