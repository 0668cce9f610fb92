// Gives the page the module "virtual:ostrel-licences": the licence rows collected when the page is
// built. A licence that is not permissive fails the build with the package's name.

import { resolve } from 'node:path';
import type { Plugin } from 'vite';
import { collectLicences } from './collectLicences';

const MODULE_ID = 'virtual:ostrel-licences';
const RESOLVED_ID = `\0${MODULE_ID}`;

export function licencesPlugin(webRoot: string): Plugin {
  return {
    name: 'ostrel-licences',
    resolveId: (id) => (id === MODULE_ID ? RESOLVED_ID : null),
    load(id) {
      if (id !== RESOLVED_ID) return null;
      const rows = collectLicences(webRoot, resolve(webRoot, '..'));
      return `export default ${JSON.stringify(rows)};`;
    },
  };
}
