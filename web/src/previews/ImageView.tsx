// A picture file, refused over 25 MiB before it is decoded.

import { useEffect, useState } from 'react';
import { imageMimeType, lastSegment } from '../files/fileKinds';
import { readBinaryFile } from '../ipc/files';
import { formatFileSize, imageTooLargeText, MAX_IMAGE_BYTES } from './imageLimits';
import { PreviewError, Spinner } from './Spinner';
import { useFileLoad } from './useFileLoad';
import styles from './Previews.module.css';

async function loadImage(path: string): Promise<Uint8Array> {
  const bytes = await readBinaryFile(path);
  if (bytes.byteLength > MAX_IMAGE_BYTES) throw new Error(imageTooLargeText());
  return bytes;
}

function Picture({ filePath, bytes }: { readonly filePath: string; readonly bytes: Uint8Array }) {
  const [url, setUrl] = useState<string | null>(null);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const [broken, setBroken] = useState(false);
  useEffect(() => {
    const made = URL.createObjectURL(new Blob([bytes as BlobPart], { type: imageMimeType(filePath) }));
    setUrl(made);
    setSize(null);
    setBroken(false);
    return () => URL.revokeObjectURL(made);
  }, [filePath, bytes]);
  if (broken) return <PreviewError title="Unable to load image" detail="The file is not a displayable image" />;
  if (url === null) return <Spinner />;
  return (
    <div className={styles.imageHost}>
      <img
        className={styles.image}
        src={url}
        alt={lastSegment(filePath)}
        onLoad={(event) => setSize({ width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })}
        onError={() => setBroken(true)}
      />
      {size !== null && (
        <div className={styles.caption} data-testid="image-caption">
          {size.width} × {size.height} px · {formatFileSize(bytes.byteLength)}
        </div>
      )}
    </div>
  );
}

export default function ImageView({ filePath }: { readonly filePath: string }) {
  const loaded = useFileLoad(filePath, loadImage);
  if (loaded.state === 'loading') return <Spinner />;
  if (loaded.state === 'failed') return <PreviewError title="Unable to load image" detail={loaded.error} />;
  return <Picture filePath={filePath} bytes={loaded.value} />;
}
