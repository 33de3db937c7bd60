"use client";
// One object type's definition: summary, primary key, axioms, properties, links with their role
// facts, actions and the sources of its instances. Shown by the explorer and by the graph's
// detail panel.
import { instanceSources, linkLine, objectRow, useOntologyObjects, type ObjectType } from "@/lib/graph";
import { useI18n } from "@/lib/i18n";
import { KeyIcon } from "@/components/shared";

export function TypeDefinition({ root, type }: { root: string; type: ObjectType }) {
  const { t } = useI18n();
  const objects = useOntologyObjects(root, type.apiName);
  const sources = instanceSources((objects.data ?? []).map(objectRow));
  const axioms: [string, string[]][] = [
    ["subClassOf", type.superTypes],
    ["equivalentTo", type.equivalentTypes],
    ["disjointWith", type.disjointTypes],
  ];
  const shownAxioms = axioms.filter(([, v]) => v.length > 0);
  return (
    <div className="orv-oexp__def">
      {type.summary ? <p className="orv-oexp__summary">{type.summary}</p> : null}
      <p className="orv-oexp__pk">{t("graph.oexp.primaryKey", { key: type.primaryKey || "—" })}</p>
      {shownAxioms.length > 0 ? (
        <section>
          <h4>{t("graph.oexp.axioms")}</h4>
          {shownAxioms.map(([name, v]) => (
            <div key={name}>
              {name} {v.join(", ")}
            </div>
          ))}
        </section>
      ) : null}
      <section>
        <h4>{t("graph.oexp.properties")}</h4>
        {type.properties.length === 0 ? (
          <p className="orv-oexp__none">{t("graph.oexp.noProperties")}</p>
        ) : (
          <table className="orv-oexp__table">
            <tbody>
              {type.properties.map((p) => (
                <tr key={p.apiName}>
                  <td>
                    {p.apiName}
                    {p.apiName === type.primaryKey ? (
                      <span className="orv-explorer__pk" title={t("graph.view.primaryKeyMark")}>
                        {" "}
                        <KeyIcon size={12} />
                      </span>
                    ) : null}
                  </td>
                  <td>{p.display}</td>
                  <td>{p.type}</td>
                  <td>{p.required ? t("graph.view.required") : ""}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      <section>
        <h4>{t("graph.oexp.links")}</h4>
        {type.links.length === 0 ? (
          <p className="orv-oexp__none">{t("graph.oexp.noLinks")}</p>
        ) : (
          <ul>
            {type.links.map((l) => (
              <li key={l.apiName}>{linkLine(type.apiName, l)}</li>
            ))}
          </ul>
        )}
      </section>
      <section>
        <h4>{t("graph.oexp.actions")}</h4>
        {type.actions.length === 0 ? (
          <p className="orv-oexp__none">{t("graph.oexp.noActions")}</p>
        ) : (
          <ul>
            {type.actions.map((a) => (
              <li key={a.apiName}>
                {a.apiName} — {a.display ?? ""} · {a.summary ?? ""}
              </li>
            ))}
          </ul>
        )}
      </section>
      <section>
        <h4>{t("graph.oexp.sources")}</h4>
        {objects.isPending ? (
          <p className="orv-oexp__none">{t("common.loading")}</p>
        ) : sources.length === 0 ? (
          <p className="orv-oexp__none">{t("graph.oexp.noSources")}</p>
        ) : (
          <ul className="orv-oexp__sources">
            {sources.map((s) => (
              <li key={`${s.kind}:${s.ref}`}>
                <span className="orv-oexp__chip">{s.kind}</span> {s.ref || s.title}
                {s.title && s.title !== s.ref ? <small> {s.title}</small> : null}
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
