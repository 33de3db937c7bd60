export { Sidebar, type SidebarProps, type SidebarFolder } from "./Sidebar";
export { FileTree, ROW_HEIGHT, type FileTreeHandle, type FileTreeProps } from "./FileTree";
