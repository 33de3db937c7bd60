// The one road of every change in the source-control panel: runs the operation with its label,
// then shows its failure in the error box ("{label} failed" with git's output) or, on success,
// clears the error, runs the change's own follow-up and refetches what the panel shows. A notice
// stays 4 seconds; a new one replaces it and starts the time again.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";

import { errorText } from "@/lib/client";
import { runGitChange, type GitChangeArg, type GitChangeName } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

export const NOTICE_MS = 4_000;

export interface PanelError {
  label: string;
  output: string;
}

export interface RunOptions {
  label: string;
  /** The notice shown on success. */
  notice?: string;
  /** The change's own follow-up on success (reset a form, close a menu). */
  then?: () => void;
  /** The folder the change acts on (the panel's working folder unless given). */
  on?: string;
}

export function useChangeRunner(folder: string, refetch: () => void) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [error, setError] = useState<PanelError | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const showNotice = useCallback((text: string) => {
    if (timer.current) clearTimeout(timer.current);
    setNotice(text);
    timer.current = setTimeout(() => {
      timer.current = null;
      if (alive.current) setNotice(null);
    }, NOTICE_MS);
  }, []);

  const fail = useCallback((label: string, output: string) => setError({ label: t("git.opFailed", { label }), output }), [t]);

  const run = useCallback(
    async <N extends GitChangeName>(name: N, arg: GitChangeArg<N>, options: RunOptions): Promise<boolean> => {
      const at = options.on ?? folder;
      setBusy((prev) => new Set(prev).add(name));
      try {
        const result = await runGitChange(queryClient, at, name, arg);
        if (!alive.current) return result.ok;
        if (!result.ok) {
          fail(options.label, result.output.trim() || t("git.noOutput"));
          return false;
        }
        setError(null);
        options.then?.();
        if (options.notice) showNotice(options.notice);
        refetch();
        return true;
      } catch (e) {
        if (alive.current) fail(options.label, errorText(e));
        return false;
      } finally {
        if (alive.current)
          setBusy((prev) => {
            const next = new Set(prev);
            next.delete(name);
            return next;
          });
      }
    },
    [folder, queryClient, refetch, fail, showNotice, t],
  );

  return { run, busy, error, notice, fail, dismissError: () => setError(null), showNotice };
}
