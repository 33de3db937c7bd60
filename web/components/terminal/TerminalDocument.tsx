"use client";

import { useCallback, useEffect, useRef } from "react";

import { sessionFolder, sessionIdOfPath, sshProfileFor, useFocusRequest } from "@/lib/terminal";
import { closeDocument, type DocumentViewProps } from "@/lib/workspace";

import { TerminalSplit } from "./TerminalSplit";

/** How long the exit line stays on screen before the tab closes. */
export const EXIT_LINGER_MS = 1_000;

/** A terminal tab: the split view of its session path, closed when its last pane's process ends. */
export default function TerminalDocument({ docRef, focused }: DocumentViewProps) {
  const { root, relPath } = docRef;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const onClose = useCallback(() => {
    timer.current = setTimeout(() => closeDocument({ root, relPath }), EXIT_LINGER_MS);
  }, [root, relPath]);
  const focusId = useFocusRequest(relPath);
  const cwd = sessionFolder(sessionIdOfPath(relPath)) ?? root;
  return (
    <TerminalSplit
      key={relPath}
      rootPath={relPath}
      workspaceRoot={root}
      profile={sshProfileFor(relPath)}
      cwd={cwd}
      active
      focused={focused}
      onClose={onClose}
      focusSessionId={focused ? (focusId ?? undefined) : undefined}
    />
  );
}
