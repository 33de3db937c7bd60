// The palettes' public face: what they contribute to the frame, and the two views.
export { contributePalettes } from "./contribute";
export { CommandPalette, type CommandPaletteProps, type PaletteNote } from "./CommandPalette";
export { QuickOpenPalette, type QuickOpenPaletteProps } from "./QuickOpenPalette";
