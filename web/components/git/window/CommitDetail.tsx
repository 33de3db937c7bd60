"use client";
// A commit in the detail pane: its subject and refs, hash, author, date, parents, body, the
// diff and AI buttons and its files.
import { errorText } from "@/lib/client";
import { explainCommitPrompt, useGitCommitDetail } from "@/lib/git";
import { useI18n } from "@/lib/i18n";
import { copyText } from "@/components/workspace/tabs/clipboard";

import type { DiffTarget } from "../DiffPane";
import { RefLabels } from "./RefLabels";

interface Props {
  root: string;
  hash: string;
  onOpenDiff(target: DiffTarget): void;
  onAskAi?: (text: string) => void;
}

export function CommitDetail({ root, hash, onOpenDiff, onAskAi }: Props) {
  const { t } = useI18n();
  const q = useGitCommitDetail(root, hash);
  if (q.isError) return <div className="orv-gitkc__error">{errorText(q.error) || t("gitk.detailError")}</div>;
  const d = q.data;
  if (!d) return <div className="orv-gitkc__muted">{t("gitgraph.loading")}</div>;
  const diff = () => onOpenDiff({ kind: "commit", hash: d.hash, subject: d.subject });
  return (
    <div className="orv-gitkc">
      <h3 className="orv-gitkc__subject">{d.subject}</h3>
      <RefLabels refs={d.refs} max={d.refs.length} />
      <dl className="orv-gitkc__meta">
        <dt>{t("gitk.commitHash")}</dt>
        <dd>
          <code>{d.short}</code>{" "}
          <button type="button" className="orv-gitkc__link" onClick={() => void copyText(d.hash)}>
            {t("gitk.copyHash")}
          </button>
        </dd>
        <dt>{t("gitk.commitAuthor")}</dt>
        <dd>
          {d.author} &lt;{d.authorEmail}&gt;
        </dd>
        <dt>{t("gitk.commitDate")}</dt>
        <dd title={d.date}>{d.relDate}</dd>
        <dt>{t("gitk.commitParents")}</dt>
        <dd>{d.parents.map((p) => p.slice(0, 7)).join(", ")}</dd>
      </dl>
      {d.body.trim() !== "" && <pre className="orv-gitkc__body">{d.body}</pre>}
      <div className="orv-gitkc__actions">
        <button type="button" onClick={diff}>
          {t("gitk.viewDiff")}
        </button>
        {onAskAi && (
          <button type="button" onClick={() => onAskAi(explainCommitPrompt(d))}>
            {t("gitk.aiExplainCommit")}
          </button>
        )}
      </div>
      <div className="orv-gitkc__files-head">
        {t("gitk.filesChanged", { count: d.files.length })} <span className="orv-gitkc__add">+{d.additions}</span>{" "}
        <span className="orv-gitkc__del">−{d.deletions}</span>
      </div>
      {d.files.map((f) => (
        <button key={`${f.origPath}:${f.path}`} type="button" className="orv-gitkc__file" onClick={diff}>
          <span className="orv-gitkc__status">{f.status}</span>
          <span className="orv-gitkc__path" title={f.origPath || undefined}>
            {f.path}
          </span>
          {f.additions == null ? (
            <span className="orv-gitkc__muted">{t("gitk.binary")}</span>
          ) : (
            <>
              <span className="orv-gitkc__add">+{f.additions}</span>
              <span className="orv-gitkc__del">−{f.deletions ?? 0}</span>
            </>
          )}
        </button>
      ))}
    </div>
  );
}
