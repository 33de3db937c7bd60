"use client";
// The memory tab: what the master agent remembers, long-term then short-term items grouped by
// kind, each with forget; "Forget all", the size line and the full or compact context switch.
import { MEMORY_KINDS, useMasterMemory, useMemoryCompactContext, type MemoryItem } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { sizeText } from "./format";

function Scope({ title, items, onForget }: { title: string; items: MemoryItem[]; onForget: (id: string) => void }) {
  const { t } = useI18n();
  if (items.length === 0) return null;
  return (
    <section className="orv-inbox__scope">
      <h4>
        {title} ({items.length})
      </h4>
      {MEMORY_KINDS.map((kind) => {
        const ofKind = items.filter((i) => i.kind === kind);
        if (ofKind.length === 0) return null;
        return (
          <div key={kind} className="orv-inbox__memkind" data-kind={kind}>
            <h5>{t(`inbox.memory.kind.${kind}`)}</h5>
            <ul className="orv-inbox__list">
              {ofKind.map((item) => (
                <li key={item.id} data-testid="inbox-memory" data-id={item.id}>
                  <span className="orv-inbox__memtext">{item.text}</span>
                  <span className="orv-inbox__salience">{Math.round(item.salience)}</span>
                  <button type="button" onClick={() => onForget(item.id)}>
                    {t("inbox.memory.forget")}
                  </button>
                </li>
              ))}
            </ul>
          </div>
        );
      })}
    </section>
  );
}

export function MemoryTab({ root }: { root: string }) {
  const { t } = useI18n();
  const { memory, stats, forget, clear } = useMasterMemory(root);
  const context = useMemoryCompactContext(root);
  return (
    <div className="orv-inbox__memory">
      <div className="orv-inbox__bar">
        <span>{t("inbox.memory.summary", { long: stats.longCount, short: stats.shortCount })}</span>
        <button type="button" disabled={stats.total === 0} onClick={clear}>
          {t("inbox.memory.clearAll")}
        </button>
      </div>
      <p className="orv-inbox__hint" data-testid="inbox-memory-size">
        {t("inbox.memory.size", { bytes: sizeText(t, stats.storageBytes), tokens: stats.estimatedContextTokens })}
      </p>
      {context && (
        <div className="orv-inbox__switch" role="radiogroup" aria-label={t("inbox.memory.contextModeAria")}>
          {[false, true].map((compact) => (
            <button key={String(compact)} type="button" role="radio" aria-checked={context[0] === compact} onClick={() => context[1](compact)}>
              {t(compact ? "inbox.memory.contextCompact" : "inbox.memory.contextFull")}
            </button>
          ))}
        </div>
      )}
      {stats.total === 0 ? (
        <p className="orv-inbox__empty">{t("inbox.memory.empty")}</p>
      ) : (
        <>
          <Scope title={t("inbox.memory.long")} items={memory.longTerm} onForget={forget} />
          <Scope title={t("inbox.memory.short")} items={memory.shortTerm} onForget={forget} />
        </>
      )}
    </div>
  );
}
