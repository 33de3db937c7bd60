import { useI18n } from "@/lib/i18n";

import type { RunOptions } from "./useChangeRunner";

interface Props {
  ahead: number;
  behind: number;
  busy: ReadonlySet<string>;
  run: (name: "fetch" | "pull" | "push", options: RunOptions) => void;
}

/** Fetch, Pull (highlighted with the behind count) and Push (with the ahead count). */
export function SyncButtons({ ahead, behind, busy, run }: Props) {
  const { t } = useI18n();
  const button = (name: "fetch" | "pull" | "push", title: string, count: number) => (
    <button
      type="button"
      className={`orv-git__sync${name === "pull" && behind > 0 ? " orv-git__sync--highlight" : ""}`}
      title={t(title)}
      disabled={busy.has(name)}
      onClick={() => run(name, { label: t(`git.${name}.op`), notice: t(`git.${name}.done`) })}
    >
      {busy.has(name) && <span className="orv-git__spinner" aria-hidden />}
      {t(`git.${name}`)}
      {count > 0 && <span className="orv-git__count">{count}</span>}
    </button>
  );
  return (
    <div className="orv-git__syncs">
      {button("fetch", "git.fetch.tooltip", 0)}
      {button("pull", "git.pull.tooltip", behind)}
      {button("push", "git.push.tooltip", ahead)}
    </div>
  );
}
