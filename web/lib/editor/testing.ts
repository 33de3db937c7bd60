// The Markdown layout reader, for tests outside the page that compare files line by line.
export { layoutOf } from "./source/layout";
