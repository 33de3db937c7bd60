"use client";
// The picture-in-picture window's own views: a web page in the web frame, and any other
// document read-only through the view its kind registered (shown as an unfocused pane shows it:
// nothing is edited, a secret note stays locked, an unsaved note reads as a draft).
import { Suspense } from "react";

import { WebFrameViewer } from "@/components/viewers";
import type { PipTarget } from "@/lib/window";
import { baseName, documentViewFor, webAddress } from "@/lib/workspace";

export function WebPipView({ target }: { target: PipTarget }) {
  const url = webAddress(target.relPath);
  return <WebFrameViewer url={url} title={url} />;
}

export function ReadOnlyDocPane({ target }: { target: PipTarget }) {
  const docRef = { root: target.root, relPath: target.relPath };
  const view = documentViewFor(docRef);
  if (!view) return null;
  const View = view.component;
  return (
    <Suspense fallback={null}>
      <View docRef={docRef} name={baseName(target.relPath)} focused={false} />
    </Suspense>
  );
}
