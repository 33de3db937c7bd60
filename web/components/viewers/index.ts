// The file viewers' public face.
export type { KindViewerProps } from "./types";
