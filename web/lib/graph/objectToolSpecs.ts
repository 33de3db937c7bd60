// The object tools as the assistant offers them to a model, registered with the AI face's tool
// registry: the assistant reads them from there, and they run through `runObjectTool`.
import { registerTool, registerToolRefresh, type AiTool } from "@/lib/ai";

import { graphKeys } from "./keys";
import { LIST_PAGE_LIMIT, runObjectTool, type ObjectToolName } from "./objectTools";

const object = (properties: Record<string, unknown>, required: string[] = []) => ({
  type: "object",
  properties,
  ...(required.length > 0 ? { required } : {}),
  additionalProperties: false,
});
const text = (description: string) => ({ type: "string", description });
const int = (description: string) => ({ type: "integer", description });

const SPECS: ReadonlyArray<{ name: ObjectToolName; description: string; parameters: Record<string, unknown> }> = [
  {
    name: "search_ontology",
    description: "Semantic search over the workspace's knowledge graph entities; answers the best matches with their scores.",
    parameters: object({ query: text("What to look for."), limit: int("How many matches, default 20, at most 100.") }, ["query"]),
  },
  {
    name: "list_object_types",
    description: "List the object types of the workspace's ontology with their counts of properties, links and actions.",
    parameters: object({}),
  },
  {
    name: "describe_object_type",
    description: "The full definition of one object type: properties, links and actions.",
    parameters: object({ apiName: text("The object type's apiName.") }, ["apiName"]),
  },
  {
    name: "list_objects",
    description: "List object instances, optionally of one type, filtered and sorted.",
    parameters: object({
      objectType: text("The object type's apiName; all types when left out."),
      filters: {
        type: "array",
        items: object(
          {
            property: text("The property's apiName."),
            op: { type: "string", enum: ["eq", "neq", "contains", "gt", "gte", "lt", "lte", "exists", "notExists"] },
            value: { description: "The value to compare with." },
          },
          ["property", "op"],
        ),
      },
      sort: object({ property: text("The property's apiName."), direction: { type: "string", enum: ["asc", "desc"] } }, ["property"]),
      offset: int("Rows to skip, default 0."),
      limit: int(`Rows to answer, default and at most ${LIST_PAGE_LIMIT}.`),
    }),
  },
  { name: "get_object", description: "One object instance with its properties.", parameters: object({ id: text("The object's id.") }, ["id"]) },
  {
    name: "list_object_actions",
    description: "The actions of one object type with their parameters.",
    parameters: object({ apiName: text("The object type's apiName.") }, ["apiName"]),
  },
  {
    name: "object_edit_history",
    description: "The recent edits of the ontology's objects, optionally of one object.",
    parameters: object({ objectId: text("The object's id; every object when left out."), limit: int("How many edits, default 50, at most 500.") }),
  },
  {
    name: "invoke_object_action",
    description: "Run an action of an object type with its arguments; it edits objects and may write notes and add reminders.",
    parameters: object(
      {
        objectType: text("The object type's apiName."),
        action: text("The action's apiName."),
        arguments: { type: "object", description: "The action's arguments." },
      },
      ["objectType", "action"],
    ),
  },
];

/** The object tools as registered tools. */
export const objectTools: readonly AiTool[] = SPECS.map((spec) => ({ ...spec, run: (root, args) => runObjectTool(spec.name, root, args) }));

let registered = false;

/** Registers the object tools with the AI face (once), and the refresh of the graph's queries after a tool changed the ontology. */
export function registerObjectTools(): void {
  if (registered) return;
  registered = true;
  for (const tool of objectTools) registerTool(tool);
  registerToolRefresh("ontology", (client) => void client.invalidateQueries({ queryKey: graphKeys.all }));
}
