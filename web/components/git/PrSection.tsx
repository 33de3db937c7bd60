import { useState } from "react";

import { openOutsideLink } from "@/lib/client";
import type { PrCount, PrList } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { IconButton } from "@/components/shared";

import type { RunOptions } from "./useChangeRunner";

interface Props {
  count: PrCount;
  list: PrList | undefined;
  listLoading: boolean;
  open: boolean;
  onToggle: () => void;
  creating: boolean;
  create: (arg: { title: string; body: string }, options: RunOptions) => Promise<boolean>;
  /** Drafts a title and body; absent when no AI is configured. */
  draft: (() => Promise<{ title: string; body: string } | null>) | null;
}

/** The open pull or merge requests of the host, with the form of a new one. */
export function PrSection({ count, list, listLoading, open, onToggle, creating, create, draft }: Props) {
  const { t } = useI18n();
  const [form, setForm] = useState<{ title: string; body: string } | null>(null);
  const [drafting, setDrafting] = useState(false);
  const runDraft = async () => {
    if (!draft) return;
    setDrafting(true);
    try {
      const text = await draft();
      if (text) setForm({ title: text.title, body: text.body });
    } finally {
      setDrafting(false);
    }
  };
  const submit = () => {
    if (!form || form.title.trim() === "") return;
    void create(
      { title: form.title.trim(), body: form.body },
      { label: t("git.pr.createOp"), notice: t("git.pr.created"), then: () => setForm(null) },
    );
  };
  return (
    <section className="orv-git__section">
      <button type="button" className="orv-git__section-head" aria-expanded={open} onClick={onToggle}>
        {t("git.pr.title")}
        {count.count != null && <span className="orv-git__count">{count.count}</span>}
      </button>
      {open && (
        <div className="orv-git__section-body">
          {form ? (
            <div className="orv-git__form">
              <input
                className="orv-git__input"
                placeholder={t("git.pr.newTitle")}
                aria-label={t("git.pr.newTitle")}
                value={form.title}
                onChange={(e) => setForm({ ...form, title: e.target.value })}
              />
              <textarea
                className="orv-git__message"
                rows={4}
                placeholder={t("git.pr.newBody")}
                aria-label={t("git.pr.newBody")}
                value={form.body}
                onChange={(e) => setForm({ ...form, body: e.target.value })}
              />
              <div className="orv-git__form-actions">
                <IconButton
                  className="orv-git__icon orv-git__icon--ai"
                  label={t(draft ? "git.ai.prMsg" : "git.ai.notConfigured")}
                  disabled={!draft || drafting || creating}
                  onClick={() => void runDraft()}
                />
                <button type="button" onClick={() => setForm(null)}>
                  {t("common.cancel")}
                </button>
                <button type="button" className="orv-git__primary" disabled={form.title.trim() === "" || creating} onClick={submit}>
                  {t("git.pr.create")}
                </button>
              </div>
            </div>
          ) : (
            <button type="button" className="orv-git__link" onClick={() => setForm({ title: "", body: "" })}>
              {t("git.pr.new")}
            </button>
          )}
          {listLoading || !list ? (
            <div className="orv-git__muted">{t("git.pr.loading")}</div>
          ) : list.items.length === 0 ? (
            <div className="orv-git__muted">{t("git.pr.empty")}</div>
          ) : (
            list.items.map((pr) => (
              <button
                key={pr.number}
                type="button"
                className="orv-git__pr"
                title={t("git.pr.openAria", { number: pr.number, title: pr.title })}
                onClick={() => void openOutsideLink(pr.url)}
              >
                <span className="orv-git__pr-number">#{pr.number}</span>
                <span className="orv-git__pr-title">{pr.title}</span>
                <span className="orv-git__muted">
                  {pr.headBranch} → {pr.baseBranch}
                </span>
                <span className="orv-git__muted">{pr.author}</span>
              </button>
            ))
          )}
        </div>
      )}
    </section>
  );
}
