"use client";
// A memo's or comment's Markdown through the registered snippet renderer; as written until one is there.
import { Suspense } from "react";

import { useSnippetRenderer } from "@/lib/workspace";

export function MemoText({ text }: { text: string }) {
  const Snippet = useSnippetRenderer();
  const plain = <div className="orv-mm__plain">{text}</div>;
  return Snippet ? (
    <Suspense fallback={plain}>
      <Snippet text={text} />
    </Suspense>
  ) : (
    plain
  );
}
