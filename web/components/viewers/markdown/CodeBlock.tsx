"use client";
// A block of code, coloured by highlight.js once it has loaded (the named language when it knows
// it, else its guess); the plain text until then and when colouring fails.
import { useEffect, useState } from "react";

import { highlightCode } from "@/lib/viewers";

export function CodeBlock({ code, language, className }: { code: string; language?: string; className?: string }) {
  const [coloured, setColoured] = useState<{ code: string; language?: string; html: string } | null>(null);
  useEffect(() => {
    let live = true;
    void highlightCode(code, language).then((html) => {
      if (live && html != null) setColoured({ code, language, html });
    });
    return () => {
      live = false;
    };
  }, [code, language]);
  const html = coloured?.code === code && coloured.language === language ? coloured.html : null;
  const codeClass = language ? `hljs language-${language}` : "hljs";
  return (
    <pre className={className}>
      {/* highlight.js escapes the code it colours */}
      {html != null ? <code className={codeClass} dangerouslySetInnerHTML={{ __html: html }} /> : <code className={codeClass}>{code}</code>}
    </pre>
  );
}
