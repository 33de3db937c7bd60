"use client";

import { useState, useSyncExternalStore } from "react";

import { useI18n } from "@/lib/i18n";
import { createRequestedWorktree, terminalWorktreeClient, worktreePrompt, type WorktreeRequest } from "@/lib/terminal";

import { TerminalWorktreePrompt } from "./TerminalWorktreePrompt";

/** Shows the one worktree prompt a new terminal is waiting on, and creates the worktree it asks for. */
export function WorktreePromptHost() {
  const pending = useSyncExternalStore(worktreePrompt.subscribe, worktreePrompt.current, () => null);
  if (!pending) return null;
  return <Prompt key={pending.request.name + pending.request.sourceCwd} pending={pending} />;
}

function Prompt({ pending }: { pending: NonNullable<ReturnType<typeof worktreePrompt.current>> }) {
  const { t } = useI18n();
  const [status, setStatus] = useState<"idle" | "creating">("idle");
  const [error, setError] = useState<string | null>(null);
  const create = async (req: WorktreeRequest) => {
    setStatus("creating");
    setError(null);
    const done = await createRequestedWorktree(terminalWorktreeClient(req.sourceCwd), req);
    if ("cwd" in done) return pending.answer(done.cwd);
    setStatus("idle");
    setError(done.error || t("terminal.worktree.unknownError"));
  };
  return (
    <TerminalWorktreePrompt
      request={pending.request}
      status={status}
      error={error}
      onOpenSameFolder={() => pending.answer(pending.request.sourceCwd)}
      onOpenWorktree={(cwd) => pending.answer(cwd)}
      onCreateWorktree={(req) => void create(req)}
      onClose={() => pending.answer("cancelled")}
    />
  );
}
