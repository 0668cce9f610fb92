// Builds the manual's index from the article files: articles/categories.json names the categories
// in order, articles/<category>/<name>.md holds each article with a small front matter. The build
// stops on a link to an article that does not exist, a link to a heading the article lacks, a
// picture that is not under public/docs/assets/, an icon the page's icon set does not have, or an
// action the viewer does not know.

import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { assignAnchors, headingTitle } from '../src/editor/headingAnchors';
import { hasIcon } from '../src/icons/pictures';
import type { ManualArticle, ManualCategory, ManualIndex, SearchEntry } from '../src/docs/manualIndex';
import { actionButton, iconMarkers } from '../src/docs/manualMarkup';

export class ManualError extends Error {}

interface FrontMatter {
  title: string;
  order: number;
  tags: string[];
  description: string;
  related: string[];
}

export function parseArticle(id: string, text: string): { meta: FrontMatter; content: string } {
  const match = /^---\n([\s\S]*?)\n---\n+/.exec(text);
  if (match === null) throw new ManualError(`The article ${id} has no front matter.`);
  const fields = new Map<string, string>();
  for (const line of match[1]!.split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) fields.set(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
  }
  const list = (value: string | undefined) =>
    (value ?? '[]')
      .replace(/^\[|\]$/g, '')
      .split(',')
      .map((item) => item.trim())
      .filter((item) => item !== '');
  const title = fields.get('title');
  const description = fields.get('description');
  if (!title || !description) throw new ManualError(`The article ${id} needs a title and a description.`);
  const content = text.slice(match[0].length);
  if (!content.startsWith('# ')) throw new ManualError(`The article ${id} must begin with its level-1 heading.`);
  return { meta: { title, order: Number(fields.get('order') ?? '0'), tags: list(fields.get('tags')), description, related: list(fields.get('related')) }, content };
}

const BLOCK_START = /^(#{1,6}\s|[-*+]\s|\d+[.)]\s|>|\||```|~~~|\$\$|::action\[|!\[|<|---\s*$|\s*$)/;

/**
 * The article with each paragraph and list item on one line: the files are wrapped at a hundred
 * characters for reading as source, while the manual's view wraps its text to the column, where a
 * line break inside a sentence would stay a break. Headings, lists, quotes, tables, fences, math
 * blocks, pictures and actions begin lines of their own; the text of code blocks is kept as it is.
 */
export function joinSoftBreaks(content: string): string {
  const out: string[] = [];
  let fence: string | null = null;
  let joinable = false;
  for (const line of content.split('\n')) {
    const opener = /^\s*(```|~~~)/.exec(line);
    if (fence !== null) {
      out.push(line);
      if (opener !== null && line.trimStart().startsWith(fence)) fence = null;
      continue;
    }
    if (opener !== null) {
      fence = opener[1]!;
      out.push(line);
      joinable = false;
      continue;
    }
    const text = line.trimStart();
    if (joinable && !BLOCK_START.test(text)) {
      out[out.length - 1] = `${out[out.length - 1]!.trimEnd()} ${text.trimEnd()}`;
      continue;
    }
    out.push(line);
    // A paragraph or list item goes on on the next line; a heading, table row, picture or action does not.
    joinable = text !== '' && !/^(#{1,6}\s|\||!\[|::action\[|\$\$|<|---)/.test(text);
  }
  return out.join('\n');
}

/** The heading texts and anchors of an article, code blocks left out. */
export function articleHeadings(content: string): { titles: string[]; anchors: string[] } {
  const titles: string[] = [];
  let fence: string | null = null;
  for (const line of content.split('\n')) {
    const opener = /^(```|~~~)/.exec(line);
    if (opener !== null) fence = fence === null ? opener[1]! : line.startsWith(fence) ? null : fence;
    else if (fence === null && /^#{1,6}\s/.test(line)) titles.push(headingTitle(line));
  }
  return { titles, anchors: assignAnchors(titles) };
}

const LINK = /(?<!!)\[[^\]]*\]\(([^)\s]+)(?:\s+"[^"]*")?\)/g;
const ASSET = /\]\((\/docs\/assets\/[^)\s?#]+)/g;

/** `publicRoot` is the page's folder of served files; given, every picture an article names must be in it. */
export function buildManualIndex(articlesRoot: string, version: string, now: Date = new Date(), publicRoot?: string): ManualIndex {
  const categoryList = JSON.parse(readFileSync(join(articlesRoot, 'categories.json'), 'utf8')) as { id: string; title: string; order: number }[];
  const categories: ManualCategory[] = categoryList.map((category) => {
    const folder = join(articlesRoot, category.id);
    if (!existsSync(folder)) throw new ManualError(`The category ${category.id} has no folder.`);
    const articles: ManualArticle[] = readdirSync(folder)
      .filter((file) => file.endsWith('.md'))
      .map((file) => {
        const id = `${category.id}/${file.slice(0, -3)}`;
        const { meta, content } = parseArticle(id, readFileSync(join(folder, file), 'utf8'));
        return { id, title: meta.title, order: meta.order, tags: meta.tags, description: meta.description, related: meta.related, content: joinSoftBreaks(content) };
      })
      .sort((a, b) => a.order - b.order || a.id.localeCompare(b.id));
    return { id: category.id, title: category.title, order: category.order, articles };
  });
  const all = categories.flatMap((category) => category.articles);
  const anchorsOf = new Map(all.map((article) => [article.id, new Set(articleHeadings(article.content).anchors)]));
  for (const article of all) {
    checkArticle(article, anchorsOf);
    if (publicRoot !== undefined) checkPictures(article, publicRoot);
  }
  const searchIndex: SearchEntry[] = all
    .map((article) => ({ id: article.id, title: article.title, tags: article.tags, headings: articleHeadings(article.content).titles, description: article.description }))
    .sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  return { version, locale: 'en', generatedAt: now.toISOString(), categories, searchIndex };
}

function checkPictures(article: ManualArticle, publicRoot: string): void {
  for (const picture of article.content.matchAll(ASSET))
    if (!existsSync(join(publicRoot, picture[1]!))) throw new ManualError(`The article ${article.id} shows ${picture[1]}, which is not in the page's files.`);
}

function checkArticle(article: ManualArticle, anchorsOf: ReadonlyMap<string, ReadonlySet<string>>): void {
  const prose = article.content.replace(/^(```|~~~)[^\n]*\n[\s\S]*?^\1[^\n]*$/gm, '').replace(/(`+)[^`\n]+?\1/g, '');
  for (const link of prose.matchAll(LINK)) {
    const target = link[1]!;
    if (target.startsWith('http') || target.startsWith('/docs/assets/')) continue;
    const [id, anchor] = target.startsWith('#') ? [article.id, target.slice(1)] : (target.split('#') as [string, string | undefined]);
    const anchors = anchorsOf.get(id);
    if (anchors === undefined) throw new ManualError(`The article ${article.id} links to ${target}, which is no article.`);
    if (anchor !== undefined && anchor !== '' && !anchors.has(anchor)) throw new ManualError(`The article ${article.id} links to ${target}, a heading ${id} does not have.`);
  }
  for (const related of article.related)
    if (!anchorsOf.has(related)) throw new ManualError(`The article ${article.id} names ${related} as related, which is no article.`);
  for (const marker of iconMarkers(article.content))
    if (!hasIcon(marker.name)) throw new ManualError(`The article ${article.id} uses the icon ${marker.name}, which the icon set does not have.`);
  for (const line of article.content.split('\n')) {
    const action = actionButton(line);
    if (action !== null && !action.known) throw new ManualError(`The article ${article.id} has an action with the unknown command ${action.command}.`);
  }
}
