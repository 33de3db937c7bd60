// The code editor's light theme: dark slate text on white, a quiet gutter, a faint active line.
import { EditorView } from "@codemirror/view";

export const CODE_FONT = '"SF Mono", "JetBrains Mono", "Menlo", "Consolas", monospace';

export const codeEditorTheme = EditorView.theme(
  {
    "&": { color: "#1f2933", backgroundColor: "#ffffff", fontSize: "12.5px" },
    "&.cm-focused": { outline: "none" },
    ".cm-scroller": { fontFamily: CODE_FONT, lineHeight: "1.6" },
    ".cm-content": { paddingTop: "12px", paddingBottom: "12px" },
    ".cm-gutters": { backgroundColor: "#fafaf9", color: "#b6b5b2", border: "none" },
    ".cm-activeLine": { backgroundColor: "#f7f7f5" },
    ".cm-activeLineGutter": { backgroundColor: "#f1f1ef" },
    ".cm-lineNumbers .cm-gutterElement": { padding: "0 10px 0 12px" },
  },
  { dark: false },
);
