"use client";
// A Mermaid diagram drawn from its code (trimmed): "—" for empty code, the code as written when
// it does not draw. Shared by the Markdown viewer and the snippet renderer.
import { useEffect, useState } from "react";

import { renderMermaid } from "@/lib/viewers";

type Drawn = { source: string; svg: string } | { source: string; failed: true };

export function MermaidBlock({ code }: { code: string }) {
  const source = code.trim();
  const [drawn, setDrawn] = useState<Drawn | null>(null);
  useEffect(() => {
    if (source === "") return;
    let live = true;
    renderMermaid(source).then(
      (svg) => live && setDrawn({ source, svg }),
      () => live && setDrawn({ source, failed: true }),
    );
    return () => {
      live = false;
    };
  }, [source]);

  if (source === "") return <div className="orv-mermaid orv-mermaid--empty">—</div>;
  const current = drawn?.source === source ? drawn : null;
  if (current && "failed" in current) {
    return (
      <div className="orv-mermaid orv-mermaid--failed">
        <pre className="orv-mermaid__raw">{code}</pre>
      </div>
    );
  }
  // the library's strict level has already sanitised the picture
  if (current) return <div className="orv-mermaid" dangerouslySetInnerHTML={{ __html: current.svg }} />;
  return <div className="orv-mermaid orv-mermaid--pending" aria-busy="true" />;
}
