import { useState } from "react";

import { canCommit } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { IconButton } from "@/components/shared";

import { composing } from "./useMenu";
import type { RunOptions } from "./useChangeRunner";

interface Props {
  stagedCount: number;
  hasChanges: boolean;
  committing: boolean;
  commit: (arg: { message: string; amend: boolean }, options: RunOptions) => Promise<boolean>;
  /** Drafts a message; absent when no AI is configured. */
  draft: (() => Promise<string | null>) | null;
}

/** The message, amend, the AI draft and "Commit" (Ctrl+Enter or Cmd+Enter, not while composing). */
export function CommitBox({ stagedCount, hasChanges, committing, commit, draft }: Props) {
  const { t } = useI18n();
  const [message, setMessage] = useState("");
  const [amend, setAmend] = useState(false);
  const [drafting, setDrafting] = useState(false);
  const enabled = canCommit(message, stagedCount, amend, committing);
  const submit = () => {
    if (!enabled) return;
    void commit(
      { message: message.trim(), amend },
      {
        label: t("git.commit.op"),
        notice: t("git.commit.done"),
        then: () => {
          setMessage("");
          setAmend(false);
        },
      },
    );
  };
  const runDraft = async () => {
    if (!draft) return;
    setDrafting(true);
    try {
      const text = await draft();
      if (text != null) setMessage(text);
    } finally {
      setDrafting(false);
    }
  };
  return (
    <div className="orv-git__commit">
      <textarea
        className="orv-git__message"
        rows={2}
        placeholder={t("git.commit.placeholder")}
        aria-label={t("git.commit.placeholder")}
        value={message}
        onChange={(e) => setMessage(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey) && !composing(e)) {
            e.preventDefault();
            submit();
          }
        }}
      />
      <div className="orv-git__commit-row">
        <label className="orv-git__amend" title={t("git.commit.amendHint")}>
          <input type="checkbox" checked={amend} onChange={(e) => setAmend(e.target.checked)} />
          {t("git.commit.amend")}
        </label>
        <IconButton
          className="orv-git__icon orv-git__icon--ai"
          label={t(draft ? "git.ai.commitMsg" : "git.ai.notConfigured")}
          disabled={!draft || drafting || !hasChanges}
          onClick={() => void runDraft()}
        />
        <button type="button" className="orv-git__primary" disabled={!enabled} onClick={submit}>
          {t("git.commit")}
          {stagedCount > 0 && <span className="orv-git__count">{stagedCount}</span>}
        </button>
      </div>
    </div>
  );
}
