// What the rest of the page uses of previews/: other folders import it from here only.

export { PreviewContainer } from './PreviewContainer';
