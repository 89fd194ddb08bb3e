import velkor  # noqa: F401  (registers StreamBuffer and StaticBuffer)
import velkor_containers_probe  # noqa: F401  (buffer functions over the probe's vector classes)
