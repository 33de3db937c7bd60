"use client";
// Code and text files: the code editor in the file's language when the host lets the file be
// edited, else the text coloured by highlight.js.
import "highlight.js/styles/github.css";
import "./code.css";

import { useEffect, useState } from "react";

import { codeLanguageOf, highlightCode } from "@/lib/viewers";

import type { KindViewerProps } from "../types";
import { CodeEditor } from "./CodeEditor";

export function CodeViewer({ entry, root, text, editable, onSaveText, onDirtyChange }: KindViewerProps) {
  const language = codeLanguageOf(entry.relPath);
  if (editable && onSaveText) {
    // One editor per file: another file's text never lands in an editor holding this one's changes.
    return (
      <CodeEditor
        key={`${root}\0${entry.relPath}`}
        className="orv-fv__code-editor"
        value={text}
        language={language}
        onSave={onSaveText}
        onDirtyChange={onDirtyChange}
      />
    );
  }
  return <HighlightedCode text={text} language={language} />;
}

/** The text in a `pre`, coloured once highlight.js has loaded; plain while it loads or when it fails. */
export function HighlightedCode({ text, language }: { text: string; language?: string | null }) {
  const [coloured, setColoured] = useState<{ text: string; html: string } | null>(null);
  useEffect(() => {
    let live = true;
    void highlightCode(text, language).then((html) => {
      if (live) setColoured(html == null ? null : { text, html });
    });
    return () => {
      live = false;
    };
  }, [text, language]);

  return (
    <pre className="orv-fv__code">
      {coloured?.text === text ? (
        // highlight.js escapes the text it colours: the markup holds only its own spans
        <code className="hljs" dangerouslySetInnerHTML={{ __html: coloured.html }} />
      ) : (
        <code className="hljs">{text}</code>
      )}
    </pre>
  );
}

export default CodeViewer;
