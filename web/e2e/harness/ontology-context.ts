// The ontology context for agent prompts in the desktop's web view: the builder over the page's
// graph client (the real back end and its graph engine), its rendering, the port the hub's
// prompts read it through, and the recommendations that carry it, for page scripts to fill a
// workspace's graph and look at what prompts would get.
import { chatComplete, runCliAgent } from "@/lib/ai";
import { addGoal, ontologyContextText, readGoals, readTasks, recommendGoals, recommendTasks } from "@/lib/agents";
import {
  clearOntologySnapshot,
  contributeOntologyContext,
  createOntologyContextBuilder,
  graphClient,
  normalizeObjectType,
  renderOntologyContext,
} from "@/lib/graph";

export {
  addGoal,
  chatComplete,
  clearOntologySnapshot,
  contributeOntologyContext,
  createOntologyContextBuilder,
  graphClient,
  normalizeObjectType,
  ontologyContextText,
  readGoals,
  readTasks,
  recommendGoals,
  recommendTasks,
  renderOntologyContext,
  runCliAgent,
};
