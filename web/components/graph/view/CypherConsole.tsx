"use client";
// The developer's Cypher console: a text run on the workspace's database with Ctrl + Enter or
// the button, and its answer as a table.
import { errorText } from "@/lib/client";
import { cellText, useCypher } from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

export interface CypherConsoleProps {
  root: string;
  connected: boolean;
  text: string;
  setText(text: string): void;
}

export function CypherConsole({ root, connected, text, setText }: CypherConsoleProps) {
  const { t } = useI18n();
  const cypher = useCypher(root);
  const run = () => {
    const q = text.trim();
    if (connected && q !== "" && !cypher.isPending) cypher.mutate(q);
  };
  const result = cypher.data;
  return (
    <section id="orv-graph-cypher-console" className="orv-graph__console" aria-label={t("graph.console.label")}>
      <div className="orv-graph__console-head">
        <strong>LadybugDB Cypher</strong>
        <span className="orv-graph__hint">{t("graph.console.hint")}</span>
      </div>
      <textarea
        value={text}
        spellCheck={false}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            run();
          }
        }}
      />
      <button type="button" disabled={!connected || cypher.isPending || text.trim() === ""} onClick={run}>
        {cypher.isPending ? t("graph.console.running") : t("graph.console.run")}
      </button>
      <div className="orv-graph__result">
        {cypher.isPending ? (
          <p>{t("graph.console.pending")}</p>
        ) : cypher.error ? (
          <pre className="orv-graph__error">{errorText(cypher.error)}</pre>
        ) : result ? (
          result.columns.length === 0 ? (
            <p>{t("graph.console.done")}</p>
          ) : (
            <>
              <p className="orv-graph__rows">{t("graph.console.rows", { rows: result.rows.length.toLocaleString() })}</p>
              <table>
                <thead>
                  <tr>
                    {result.columns.map((c, i) => (
                      <th key={i}>{c}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {result.rows.map((row, r) => (
                    <tr key={r}>
                      {result.columns.map((_c, i) => (
                        <td key={i}>{cellText(row[i])}</td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            </>
          )
        ) : (
          <p>{t("graph.console.empty")}</p>
        )}
      </div>
    </section>
  );
}
