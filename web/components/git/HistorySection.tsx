import { useMemo, useState } from "react";

import type { GitCommit } from "@/lib/git";
import { searchCommits } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

interface Props {
  open: boolean;
  onToggle: () => void;
  commits: readonly GitCommit[] | undefined;
  onOpen: (commit: GitCommit) => void;
}

/** The recent commits with a search; a click opens a commit's diff. */
export function HistorySection({ open, onToggle, commits, onOpen }: Props) {
  const { t } = useI18n();
  const [query, setQuery] = useState("");
  const shown = useMemo(() => (commits ? searchCommits(commits, query) : null), [commits, query]);
  return (
    <section className="orv-git__section">
      <button type="button" className="orv-git__section-head" aria-expanded={open} onClick={onToggle}>
        {t("git.history")}
      </button>
      {open && (
        <div className="orv-git__section-body">
          <input
            className="orv-git__input"
            placeholder={t("gitgraph.searchPlaceholder")}
            aria-label={t("gitgraph.searchPlaceholder")}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          {!shown ? (
            <div className="orv-git__muted">{t("git.history.loading")}</div>
          ) : (
            shown.map((c) => (
              <button key={c.hash} type="button" className="orv-git__commit-row-item" title={`${c.short} · ${c.subject}`} onClick={() => onOpen(c)}>
                <span className="orv-git__subject">{c.subject}</span>
                <span className="orv-git__hash">{c.short}</span>
                <span className="orv-git__muted">{c.author}</span>
                <span className="orv-git__muted">{c.date}</span>
              </button>
            ))
          )}
        </div>
      )}
    </section>
  );
}
