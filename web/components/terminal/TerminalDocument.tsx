"use client";

import { useCallback, useEffect, useRef } from "react";

import { sessionFolder, sessionIdOfPath } from "@/lib/terminal";
import { closeDocument, type DocumentViewProps } from "@/lib/workspace";

import { TerminalPane } from "./TerminalPane";

/** How long the exit line stays on screen before the tab closes. */
export const EXIT_LINGER_MS = 1_000;

/** A terminal tab: one pane for its session path, closed when the session's process ends. */
export default function TerminalDocument({ docRef, focused }: DocumentViewProps) {
  const { root, relPath } = docRef;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const onExit = useCallback(() => {
    timer.current = setTimeout(() => closeDocument({ root, relPath }), EXIT_LINGER_MS);
  }, [root, relPath]);
  const cwd = sessionFolder(sessionIdOfPath(relPath)) ?? root;
  return (
    <TerminalPane
      key={relPath}
      sessionPath={relPath}
      workspaceRoot={root}
      cwd={cwd}
      active
      autoFocus={focused}
      focusRequested={focused}
      onExit={onExit}
    />
  );
}
